#pragma once
// The program's side of the system: its arguments, its standard streams, and how many files it
// may hold open.
//
// Text is UTF-8 throughout. Windows hands a program its arguments in the ANSI code page (a
// name in Japanese or with an emoji arrives as "?") and writes "\r\n" for "\n" through the C
// run time's text mode; here the arguments come from the UTF-16 command line, bytes written
// are the bytes given, and a console shows UTF-8 text as text.

#include <cstddef>
#include <string>
#include <vector>

#include "platform/error.h"

namespace platform {

enum class StandardStream { kOutput, kError };

// The program's arguments, the program's own name first, in UTF-8.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// Called first thing in main. A write to a reader that went away fails (IsReaderGone) instead of
// ending the program (POSIX: SIGPIPE ignored). Windows: standard output and error in binary
// mode, and std::cerr writing UTF-8 through WriteStandard.
void PrepareStandardStreams();

// Writes all of `size` bytes to the stream, retrying short writes; the failure's code otherwise.
ErrorCode WriteStandard(StandardStream stream, const char* data, std::size_t size);

// How many files the process may hold open, raised first toward `wanted` where only a soft limit
// stands in the way; SIZE_MAX where no limit applies or none can be told.
std::size_t OpenFileLimit(std::size_t wanted);

// How many more files the process may open, up to `wanted`: the descriptors still free under
// its limit on open files (raised first, as OpenFileLimit does, when they are too few). The
// standard streams and whatever the parent left open take that room like any file. Windows
// limits open handles only by memory, far past what a run holds.
#if defined(_WIN32)
inline std::size_t OpenFileRoom(std::size_t wanted) { return wanted; }
#else
std::size_t OpenFileRoom(std::size_t wanted);
#endif

}  // namespace platform
