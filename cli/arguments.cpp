#include "cli/arguments.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <string_view>

namespace cli {
namespace {

struct CommandName {
  const char* name;
  Command command;
};
constexpr CommandName kCommands[] = {
    {"header", Command::kHeader},
    {"format", Command::kFormat},
    {"fix", Command::kFix},
    {"check", Command::kCheck},
};

constexpr unsigned kMostJobs = 1024;

bool IsOption(std::string_view arg) { return arg.size() > 1 && arg.front() == '-'; }

// CLI11 2.1 hands the arguments behind "--" to the parent command once a file was named before
// it, so they are split off here and go to the files as they are. Only behind the command: a
// "--" in its place is an unrecognized option.
std::span<const char* const> SplitAtEndOfOptions(std::span<const char* const> args,
                                                 std::vector<std::string>& files_after) {
  const auto end = std::find_if(args.begin() + 1, args.end(),
                                [](const char* arg) { return std::string_view(arg) == "--"; });
  if (end == args.end()) return args;
  files_after.assign(end + 1, args.end());
  return args.first(static_cast<std::size_t>(end - args.begin()));
}

void AddSubcommand(CLI::App& app, const CommandName& entry, Invocation& invocation) {
  CLI::App* sub = app.add_subcommand(entry.name);
  // Left-over arguments are reported in this program's own words below.
  sub->allow_extras();
  sub->add_option("FILE", invocation.files);
  sub->add_flag("-r,--recursive", invocation.recursive);
  sub->add_option("-j,--jobs", invocation.jobs)->check(CLI::Range(1u, kMostJobs));
  sub->add_flag("--json", invocation.json);
  sub->add_flag("!--no-progress", invocation.progress);
  if (entry.command == Command::kFix) sub->add_flag("--dry-run", invocation.dry_run);
  sub->callback([&invocation, command = entry.command] { invocation.command = command; });
}

// What CLI11 left over, as the first thing wrong with the command line.
void RejectLeftovers(const CLI::App& app) {
  const std::vector<std::string> top = app.remaining();
  if (!top.empty()) {
    if (IsOption(top.front())) throw UsageError("unrecognized option '" + top.front() + "'");
    throw UsageError("unknown command '" + top.front() + "'");
  }
  for (const CLI::App* sub : app.get_subcommands()) {
    for (const std::string& arg : sub->remaining()) {
      if (arg != "--") throw UsageError(sub->get_name() + ": unrecognized option '" + arg + "'");
    }
  }
}

// CLI11's texts name the option's long form and its range; the user gets one line in ours.
[[noreturn]] void RejectParse(const CLI::App& app, const CLI::ParseError& error) {
  std::string command;
  for (const CLI::App* sub : app.get_subcommands()) command = sub->get_name() + ": ";
  const std::string_view what = error.what();
  if (what.find("--jobs") != std::string_view::npos)
    throw UsageError(command + "-j/--jobs wants a number of files at once from 1 to " +
                     std::to_string(kMostJobs));
  throw UsageError(command + std::string(what));
}

Invocation Only(Command command) {
  Invocation invocation;
  invocation.command = command;
  return invocation;
}

}  // namespace

Invocation ParseArguments(std::span<const char* const> args, unsigned default_jobs) {
  if (args.empty()) throw UsageError("missing command");
  std::vector<std::string> files_after;
  args = SplitAtEndOfOptions(args, files_after);

  Invocation invocation;
  invocation.jobs = std::clamp(default_jobs, 1u, kMostJobs);
  CLI::App app("wavheader", "wavheader");
  app.set_help_flag("-h,--help");
  bool version = false;
  app.add_flag("--version", version);
  app.require_subcommand(0, 1);
  app.allow_extras();
  // CLI11 would take "/x" for an option on Windows; there it is a path, from the drive's root.
  app.allow_windows_style_options(false);
  for (const CommandName& entry : kCommands) AddSubcommand(app, entry, invocation);

  // CLI11 wants the arguments last first.
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    return Only(Command::kHelp);
  } catch (const CLI::ParseError& error) {
    RejectParse(app, error);
  }
  if (version && app.get_subcommands().empty() && app.remaining().empty())
    return Only(Command::kVersion);
  RejectLeftovers(app);
  if (app.get_subcommands().empty()) throw UsageError("missing command");

  invocation.files.insert(invocation.files.end(), files_after.begin(), files_after.end());
  if (invocation.files.empty())
    throw UsageError(app.get_subcommands().front()->get_name() + ": missing FILE");
  return invocation;
}

}  // namespace cli
