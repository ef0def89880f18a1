#include "winapp/arguments.h"

#include <windows.h>

#include <string_view>
#include <vector>

namespace winapp {
namespace {

bool IsOption(std::wstring_view arg) { return arg.size() > 1 && arg.front() == L'-'; }

StartUp Wrong(std::wstring error) { return {{}, std::move(error)}; }

std::wstring FullPath(const std::wstring& file) {
  DWORD size = GetFullPathNameW(file.c_str(), 0, nullptr, nullptr);
  while (size != 0) {
    std::wstring full(size, L'\0');
    const DWORD written = GetFullPathNameW(file.c_str(), size, full.data(), nullptr);
    if (written < size) {
      full.resize(written);
      return full;
    }
    size = written;  // the current folder changed meanwhile; try with the size asked now
  }
  return file;  // a name the system cannot make whole: shown as given, the open then fails
}

}  // namespace

StartUp ParseArguments(std::span<const std::wstring> args) {
  std::vector<std::wstring_view> files;
  bool options_ended = false;
  for (const std::wstring& arg : args) {
    if (options_ended || !IsOption(arg)) {
      files.push_back(arg);
    } else if (arg == L"--") {
      options_ended = true;
    } else {
      return Wrong(L"unrecognized option '" + arg + L"'");
    }
  }
  if (files.size() > 1) return Wrong(L"more than one FILE");
  if (files.empty()) return {};
  if (files.front().empty()) return Wrong(L"empty FILE");
  return {FullPath(std::wstring(files.front())), {}};
}

}  // namespace winapp
