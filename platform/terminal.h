#pragma once
// Whether a standard stream goes to a person's screen (a terminal on POSIX, a console on
// Windows), and how wide it is.

#include <cstddef>

#include "platform/program.h"

namespace platform {

bool IsTerminal(StandardStream stream);

// The screen's width in columns; 0 when it cannot be told.
std::size_t TerminalWidth(StandardStream stream);

}  // namespace platform
