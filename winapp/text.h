#pragma once
// The window speaks UTF-16 (the ...W functions); the header tools speak UTF-8, paths included.
//
// A Windows file name may hold a lone surrogate, which no UTF-8 can say. It is carried as the
// three bytes UTF-8 would give it if it were a character (WTF-8), as the header tools' file
// layer reads it back, so that a chosen file with such a name still opens.

#include <string>
#include <string_view>

namespace winapp {

std::string ToUtf8(std::wstring_view text);
// Bytes that are no UTF-8 (nor a surrogate's three bytes) become U+FFFD each.
std::wstring ToUtf16(std::string_view text);

}  // namespace winapp
