#pragma once
// UTF-8 text to UTF-16 and back, for the Win32 files only (this folder's and the Windows
// window's): the rest of the program speaks UTF-8, Windows speaks UTF-16.
//
// Windows allows a name to hold a lone surrogate, which no UTF-8 can say; it is carried as the
// three bytes UTF-8 would give it if it were a character (WTF-8), so that a name read from a
// folder opens again as it was read. Those bytes are no valid UTF-8, and the JSON output replaces
// them as it does any invalid byte.

#include <string>
#include <string_view>

namespace platform::win32 {

std::wstring Widen(std::string_view text);
std::string Narrow(std::wstring_view text);

// How many bytes at the end of `text` start a character that is not whole yet (0 to 3).
std::size_t IncompleteTail(std::string_view text);

// The full path of `path` as GetFullPathNameW makes it, but with every name kept whole (that
// call drops a name's trailing dots and spaces); empty when the system cannot make one.
std::wstring FullPath(const std::wstring& path);

// A path for the Win32 calls. It gets its \\?\ form (a full path with backslashes only) when
// its full path nears MAX_PATH, which only that form passes, or when one of its names ends in
// a dot or a space, which Windows drops from a name in any other form: a folder "Takes." beside
// "Takes" and a file "x.wav." are then reached as named. A path in the \\?\ form (or //?/) is
// taken as it stands; one in the \\.\ form (or //./) becomes \\?\ when it needs to.
std::wstring WidePath(const std::string& path);

}  // namespace platform::win32
