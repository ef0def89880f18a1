#include "winapp/arguments.h"

#include <string_view>
#include <vector>

#include "platform/wide_text.h"

namespace winapp {
namespace {

bool IsOption(std::wstring_view arg) { return arg.size() > 1 && arg.front() == L'-'; }

StartUp Wrong(std::wstring error) { return {{}, std::move(error)}; }

// Every name kept as typed: "x.wav." is another file than "x.wav". A name the system cannot
// make whole is shown as given; the open then says what is wrong.
std::wstring FullPath(const std::wstring& file) {
  std::wstring full = platform::win32::FullPath(file);
  return full.empty() ? file : full;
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
