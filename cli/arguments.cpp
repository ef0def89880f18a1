#include "cli/arguments.h"

#include <string_view>

namespace cli {
namespace {

struct CommandName {
  std::string_view name;
  Command command;
};
constexpr CommandName kCommands[] = {
    {"header", Command::kHeader},
    {"format", Command::kFormat},
    {"fix", Command::kFix},
    {"check", Command::kCheck},
};

bool IsOption(std::string_view arg) { return arg.size() > 1 && arg.front() == '-'; }

}  // namespace

Invocation ParseArguments(std::span<const char* const> args) {
  if (args.empty()) throw UsageError("missing command");
  const std::string_view first = args.front();
  if (first == "--help" || first == "-h") return {Command::kHelp, false, {}};
  if (first == "--version") return {Command::kVersion, false, {}};

  Invocation invocation;
  bool known = false;
  for (const CommandName& entry : kCommands) {
    if (entry.name == first) {
      invocation.command = entry.command;
      known = true;
    }
  }
  if (!known) {
    if (IsOption(first)) throw UsageError("unrecognized option '" + std::string(first) + "'");
    throw UsageError("unknown command '" + std::string(first) + "'");
  }

  bool options_ended = false;
  for (const std::string_view arg : args.subspan(1)) {
    if (options_ended || !IsOption(arg)) {
      invocation.files.emplace_back(arg);
    } else if (arg == "--") {
      options_ended = true;
    } else if (arg == "--help" || arg == "-h") {
      return {Command::kHelp, false, {}};
    } else if (arg == "--dry-run" && invocation.command == Command::kFix) {
      invocation.dry_run = true;
    } else {
      throw UsageError(std::string(first) + ": unrecognized option '" + std::string(arg) + "'");
    }
  }
  if (invocation.files.empty()) throw UsageError(std::string(first) + ": missing FILE");
  return invocation;
}

}  // namespace cli
