#include "app/command_line.h"

#include <string_view>
#include <utility>
#include <vector>

namespace app {
namespace {

bool IsOption(std::string_view arg) { return arg.size() > 1 && arg.front() == '-'; }

StartUp UsageError(std::string error) {
  return {StartUp::Action::kUsageError, {}, std::move(error)};
}

// The path the open-file dialog would have answered: absolute, without "." and ".." steps.
std::string AbsolutePath(std::string_view file, const std::filesystem::path& working_folder) {
  const std::filesystem::path path(file);
  if (path.is_absolute()) return path.lexically_normal().string();
  return (working_folder / path).lexically_normal().string();
}

}  // namespace

const char kUsage[] =
    "Usage: wavheader-gui [FILE]\n"
    "       wavheader-gui --help | --version\n";

const char kHelp[] =
    "Usage: wavheader-gui [FILE]\n"
    "       wavheader-gui --help | --version\n"
    "\n"
    "Opens the window \"Création header wave\", which lists the chunk layout of a wave\n"
    "file and repairs its two size fields in place. With FILE, the window opens with\n"
    "FILE's full path in its box, as if it had been chosen with \"Sélectionner\";\n"
    "nothing is read or written until a command is pressed.\n"
    "\n"
    "Options:\n"
    "  --         the argument after it is the file, even one that starts with '-'\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Exit status: 0 when the window was closed, 2 for a wrong command line.\n";

StartUp ParseCommandLine(std::span<const char* const> args,
                         const std::filesystem::path& working_folder) {
  std::vector<std::string_view> files;
  bool options_ended = false;
  for (const std::string_view arg : args) {
    if (options_ended || !IsOption(arg)) {
      files.push_back(arg);
    } else if (arg == "--") {
      options_ended = true;
    } else if (arg == "--help" || arg == "-h") {
      return {StartUp::Action::kHelp, {}, {}};
    } else if (arg == "--version") {
      return {StartUp::Action::kVersion, {}, {}};
    } else {
      return UsageError("unrecognized option '" + std::string(arg) + "'");
    }
  }
  if (files.size() > 1) return UsageError("more than one FILE");
  if (files.empty()) return {};
  if (files.front().empty()) return UsageError("empty FILE");
  return {StartUp::Action::kOpenWindow, AbsolutePath(files.front(), working_folder), {}};
}

}  // namespace app
