#pragma once
// bench/check_loop.c, for bench/library_check.cpp.
#include <cstddef>

extern "C" void check_loop(const char* const* paths, std::size_t count, long tally[3]);
