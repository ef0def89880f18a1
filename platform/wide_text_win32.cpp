#include "platform/wide_text.h"

#include <windows.h>

#include <algorithm>
#include <vector>

namespace platform::win32 {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The length of the sequence a lead byte starts, 0 for a byte that starts none.
int SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// Decodes one code point at `at` (surrogates allowed, see the header); an invalid byte gives
// U+FFFD and is skipped alone.
char32_t Decode(std::string_view text, std::size_t& at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  const int length = SequenceLength(lead);
  if (length == 1) {
    ++at;
    return lead;
  }
  if (length == 0 || at + length > text.size()) {
    ++at;
    return kReplacement;
  }
  char32_t point = lead & (0x7F >> length);
  for (int i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xC0) != 0x80) {
      ++at;
      return kReplacement;
    }
    point = (point << 6) | (next & 0x3F);
  }
  // Overlong forms and points past U+10FFFF are no characters.
  constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (point < kLeast[length] || point > 0x10FFFF) {
    ++at;
    return kReplacement;
  }
  at += length;
  return point;
}

void Encode(char32_t point, std::string& out) {
  if (point < 0x80) {
    out += static_cast<char>(point);
  } else if (point < 0x800) {
    out += static_cast<char>(0xC0 | (point >> 6));
    out += static_cast<char>(0x80 | (point & 0x3F));
  } else if (point < 0x10000) {
    out += static_cast<char>(0xE0 | (point >> 12));
    out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (point >> 18));
    out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (point & 0x3F));
  }
}

bool IsHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// \\?\ (mark '?') or \\.\ (mark '.'), with either separator in each place: Windows reads them alike.
bool IsDeviceForm(std::wstring_view path, wchar_t mark) {
  return path.size() >= 4 && IsSeparator(path[0]) && IsSeparator(path[1]) && path[2] == mark &&
         IsSeparator(path[3]);
}

// The names of `path`, from `from` on; empty ones (doubled separators) left out.
std::vector<std::wstring_view> Names(std::wstring_view path, std::size_t from = 0) {
  std::vector<std::wstring_view> names;
  while (from < path.size()) {
    std::size_t end = from;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    if (end > from) names.push_back(path.substr(from, end - from));
    from = end + 1;
  }
  return names;
}

bool IsDriveLetter(std::wstring_view path) {
  return path.size() >= 2 && path[1] == L':' && ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z'));
}

// Where the names of `path` start: behind a drive ("C:"), a server's share ("\\server\share")
// or a device ("\\.\C:"), whose own parts are no names of folders or files.
std::size_t FirstNameAt(std::wstring_view path) {
  if (IsDriveLetter(path)) return 2;
  if (path.size() < 2 || !IsSeparator(path[0]) || !IsSeparator(path[1])) return 0;
  std::size_t at = 2;
  for (int step = 0; step < 2 && at < path.size(); ++step) {  // server and share, or "." and the device
    while (at < path.size() && !IsSeparator(path[at])) ++at;
    if (step == 0) ++at;
  }
  return at;
}

bool NameEndsInDotOrSpace(std::wstring_view path) {
  for (const std::wstring_view name : Names(path, FirstNameAt(path))) {
    if (name != L"." && name != L".." && (name.back() == L'.' || name.back() == L' ')) return true;
  }
  return false;
}

// GetFullPathNameW's answer; empty when it has none. Every path a walk opens comes here: one
// call for a path that fits a buffer twice MAX_PATH, two for a longer one.
std::wstring SystemFullPath(const std::wstring& path) {
  for (DWORD size = 2 * MAX_PATH;;) {
    std::wstring full(size, L'\0');
    const DWORD written = ::GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
    if (written == 0) return {};
    if (written < size) {
      full.resize(written);
      return full;
    }
    size = written;  // too small: again with the size asked (the current folder may change between)
  }
}

// The full path as GetFullPathNameW makes it, but with each name kept whole: that call drops
// the trailing dots and spaces this path's names need. "." and ".." are resolved here, as the
// \\?\ form would take them for names.
std::wstring FullPathKeepingNames(const std::wstring& path) {
  const std::size_t names_at = FirstNameAt(path);
  std::wstring full;
  if (names_at > 0 && IsSeparator(path[0])) {
    full = path.substr(0, names_at);  // \\server\share or \\.\device: whole already
    std::replace(full.begin(), full.end(), L'/', L'\\');
  } else if (names_at > 0 && names_at < path.size() && IsSeparator(path[names_at])) {
    full = path.substr(0, names_at);  // C:\...
  } else {
    // Relative to a current folder: the drive's ("C:a.wav"), the current drive's root
    // ("\a.wav") or the current one ("a.wav"), which the system knows.
    full = SystemFullPath(names_at > 0 ? path.substr(0, names_at) : IsSeparator(path[0]) ? L"\\" : L".");
    if (full.empty()) return {};
    while (!full.empty() && full.back() == L'\\') full.pop_back();
  }
  // ".." climbs out of the current folder, up to its drive or share.
  const std::size_t root = FirstNameAt(full);
  for (const std::wstring_view name : Names(path, names_at)) {
    if (name == L".") continue;
    if (name == L"..") {
      if (full.size() > root) full.resize(full.rfind(L'\\'));
      continue;
    }
    full += L'\\';
    full += name;
  }
  if (full.size() == root) full += L'\\';
  return full;
}

// The \\?\ form of a full path, which Win32 calls pass on without dropping a character of it.
std::wstring Literal(const std::wstring& full) {
  if (full.empty() || full.starts_with(LR"(\\?\)")) return full;
  if (full.starts_with(LR"(\\.\)")) return LR"(\\?\)" + full.substr(4);  // both name the same device
  if (full.starts_with(LR"(\\)")) return LR"(\\?\UNC\)" + full.substr(2);  // \\server\share\...
  return LR"(\\?\)" + full;
}

}  // namespace

std::wstring Widen(std::string_view text) {
  std::wstring wide;
  wide.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const char32_t point = Decode(text, at);
    if (point >= 0x10000) {
      wide += static_cast<wchar_t>(0xD800 + ((point - 0x10000) >> 10));
      wide += static_cast<wchar_t>(0xDC00 + ((point - 0x10000) & 0x3FF));
    } else {
      wide += static_cast<wchar_t>(point);
    }
  }
  return wide;
}

std::string Narrow(std::wstring_view text) {
  std::string narrow;
  narrow.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char32_t unit = static_cast<char16_t>(text[at]);
    if (IsHighSurrogate(unit) && at + 1 < text.size() && IsLowSurrogate(static_cast<char16_t>(text[at + 1]))) {
      const char32_t low = static_cast<char16_t>(text[++at]);
      Encode(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00), narrow);
    } else {
      Encode(unit, narrow);
    }
  }
  return narrow;
}

std::size_t IncompleteTail(std::string_view text) {
  // A lead byte among the last three, with fewer continuation bytes behind it than it needs.
  for (std::size_t back = 1; back <= 3 && back <= text.size(); ++back) {
    const auto byte = static_cast<unsigned char>(text[text.size() - back]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    const int length = SequenceLength(byte);
    return length > static_cast<int>(back) ? back : 0;
  }
  return 0;
}

std::wstring FullPath(const std::wstring& path) {
  return NameEndsInDotOrSpace(path) ? FullPathKeepingNames(path) : SystemFullPath(path);
}

std::wstring WidePath(const std::string& path) {
  std::wstring wide = Widen(path);
  // Taken as it stands: the user chose the form that reads every name as written.
  if (wide.starts_with(LR"(\\?\)")) return wide;
  // The same form written with "/" (//?/C:/...): a \\?\ path takes "\" only.
  if (IsDeviceForm(wide, L'?')) {
    std::replace(wide.begin(), wide.end(), L'/', L'\\');
    return wide;
  }
  // A name ending in a dot or a space loses it unless the path is in the \\?\ form: "Takes.\a.wav"
  // would open "Takes\a.wav", a file of another folder.
  if (NameEndsInDotOrSpace(wide)) return Literal(FullPathKeepingNames(wide));
  // MAX_PATH holds for the full path: a short name in a deep current folder needs the
  // \\?\ form as much as a long path does. 248, not 260: a folder's name must leave room for
  // a file's 8.3 name behind it.
  constexpr std::size_t kLongest = MAX_PATH - 12;
  const std::wstring full = SystemFullPath(wide);
  // Also a name the system cannot make whole: as given, the call then says what is wrong.
  if (full.empty() || (full.size() < kLongest && wide.size() < kLongest)) return wide;
  return Literal(full);
}

}  // namespace platform::win32
