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

// A path for the Win32 calls. One as long as MAX_PATH or longer gets its \\?\ form (a full
// path with backslashes only), the only one those calls take past MAX_PATH.
std::wstring WidePath(const std::string& path);

}  // namespace platform::win32
