// The window program's parts that need no window: its command line and the text conversions
// between the window (UTF-16) and the header tools (UTF-8). Where it opens on a screen is the
// shared window logic's, tested in tests/windowlogic.

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "winapp/arguments.h"
#include "platform/wide_text.h"

namespace {

int failures = 0;

#define CHECK(condition)                                                       \
  do {                                                                         \
    if (!(condition)) {                                                        \
      std::fprintf(stderr, "%s:%d: FAILED: %s\n", __FILE__, __LINE__, #condition); \
      ++failures;                                                              \
    }                                                                          \
  } while (0)

winapp::StartUp Parse(std::vector<std::wstring> args) { return winapp::ParseArguments(args); }

std::wstring CurrentFolder() {
  wchar_t folder[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, folder);
  std::wstring text = folder;
  if (!text.empty() && text.back() != L'\\') text += L'\\';
  return text;
}

void Arguments() {
  CHECK(Parse({}).file.empty() && Parse({}).error.empty());
  const std::wstring here = CurrentFolder();
  // A relative name is taken from the current folder, as the open-file dialog answers.
  CHECK(Parse({L"dict\u00e9e.wav"}).file == here + L"dict\u00e9e.wav");
  CHECK(Parse({L"a\\..\\.\\b.wav"}).file == here + L"b.wav");
  CHECK(Parse({L"C:\\Enregistrements\\x.wav"}).file == L"C:\\Enregistrements\\x.wav");
  // A name ending in a dot or a space names another file than the one without.
  CHECK(Parse({L"x.wav."}).file == here + L"x.wav.");
  CHECK(Parse({L"R\u00e9union 12.03.\\x.wav"}).file == here + L"R\u00e9union 12.03.\\x.wav");
  // A name that looks like an option after "--"; a lone "-" is a name.
  CHECK(Parse({L"--", L"-x.wav"}).file == here + L"-x.wav");
  CHECK(Parse({L"-"}).file == here + L"-");
  // Wrong command lines: said in words, no file.
  CHECK(Parse({L"--help"}).error == L"unrecognized option '--help'");
  CHECK(Parse({L"a.wav", L"b.wav"}).error == L"more than one FILE");
  CHECK(Parse({L""}).error == L"empty FILE");
  CHECK(Parse({L"a.wav", L"b.wav"}).file.empty());
}

void Text() {
  const auto ToUtf16 = platform::win32::Widen;
  const auto ToUtf8 = platform::win32::Narrow;
  CHECK(ToUtf8(L"Cr\u00e9ation") == "Cr\xc3\xa9" "ation");
  CHECK(ToUtf16("Cr\xc3\xa9" "ation") == L"Cr\u00e9ation");
  CHECK(ToUtf8(L"\U0001F3A4") == "\xf0\x9f\x8e\xa4");  // outside the BMP: a surrogate pair
  CHECK(ToUtf16("\xf0\x9f\x8e\xa4") == L"\U0001F3A4");
  CHECK(ToUtf8(L"") == "" && ToUtf16("") == L"");
  // A lone surrogate in a file name survives the way there and back.
  const std::wstring lone = {L'a', wchar_t(0xD800), L'b'};
  CHECK(ToUtf8(lone) == "a\xed\xa0\x80" "b");
  CHECK(ToUtf16(ToUtf8(lone)) == lone);
  // Bytes that are no UTF-8: one U+FFFD each, the rest kept.
  CHECK(ToUtf16("a\xff" "b") == L"a\uFFFDb");
  CHECK(ToUtf16("\xc3") == L"\uFFFD");                  // cut short
  CHECK(ToUtf16("\xc0\xaf") == L"\uFFFD\uFFFD");        // overlong '/'
}

}  // namespace

int main() {
  Arguments();
  Text();
  if (failures) std::fprintf(stderr, "%d check(s) failed\n", failures);
  return failures ? 1 : 0;
}
