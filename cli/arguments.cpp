/*
 * Turns the command line into an Invocation, or throws a UsageError whose text is meant for the
 * user. ParseArguments cuts off what follows "--", lets CLI11 fill the Invocation through
 * references bound by the Add functions, then appends the files it cut off. The app and its
 * subcommands accept extra words, so unknown ones reach RejectLeftovers instead of failing inside
 * the parser. The checks across rebuild's options come last, because they need the complete file
 * list.
 */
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
    {"rebuild", Command::kRebuild},
};

constexpr unsigned kMostJobs = 1024;

bool IsOption(std::string_view arg) { return arg.size() > 1 && arg.front() == '-'; }

// CLI11 2.1 hands the arguments behind "--" to the parent command once a file was named before
// it, so they are split off here and go to the files as they are. Only behind the command: a
// "--" in its place is an unrecognized option.
std::span<const char* const> SplitAtEndOfOptions(std::span<const char* const> args,
                                                 std::vector<std::string>& files_after) {
  // Needs at least one argument, which ParseArguments has made sure of. For {fix, a.wav, --,
  // -b.wav} the parser gets {fix, a.wav} and files_after gets {-b.wav}; a second "--" would be
  // taken as a file.
  const auto end = std::find_if(args.begin() + 1, args.end(),
                                [](const char* arg) { return std::string_view(arg) == "--"; });
  if (end == args.end()) return args;
  files_after.assign(end + 1, args.end());
  return args.first(static_cast<std::size_t>(end - args.begin()));
}

void AddRebuildOptions(CLI::App& sub, Invocation::Rebuild& rebuild) {
  // These callbacks run during the parse and hold rebuild by reference, so it must outlive the
  // parse. A UsageError thrown in one is not a CLI::ParseError, so it passes ParseArguments' catch
  // clauses with its text unchanged.
  sub.add_option_function<std::string>("--format", [&rebuild](const std::string& text) {
    rebuild.format = rebuild::ParseFormatText(text);
    if (!rebuild.format)
      throw UsageError("rebuild: --format wants ENC:RATE:CHANNELS, ENC one of u8, s16, s24, s32, f32, f64, "
                       "mulaw, alaw (such as s16:48000:2)");
  });
  sub.add_option_function<std::uint32_t>("--rate", [&rebuild](std::uint32_t rate) {
    if (rate == 0) throw UsageError("rebuild: --rate wants a sample rate in Hz above 0");
    rebuild.rate = rate;
  });
  sub.add_option_function<std::uint64_t>("--offset", [&rebuild](std::uint64_t offset) { rebuild.offset = offset; });
  sub.add_option_function<std::string>("--like", [&rebuild](const std::string& path) { rebuild.like = path; });
  sub.add_option_function<std::string>("--output", [&rebuild](const std::string& path) { rebuild.output = path; });
  sub.add_flag("--undo", rebuild.undo);
}

void AddFixOptions(CLI::App& sub, FixPolicy& policy) {
  sub.add_option_function<double>("--min-age", [&policy](double seconds) {
    // Written as a negated range so that NaN, for which these comparisons are false, is refused
    // too.
    if (!(seconds >= 0 && seconds <= 1e9)) throw UsageError("fix: --min-age wants a number of seconds, 0 or more");
    policy.min_age_seconds = seconds;
  });
  sub.add_flag("--keep-mtime", policy.keep_mtime);
}

void AddSubcommand(CLI::App& app, const CommandName& entry, Invocation& invocation) {
  CLI::App* sub = app.add_subcommand(entry.name);
  // Left-over arguments are reported in this program's own words below.
  sub->allow_extras();
  // Not marked as required: the files may all stand behind "--", so ParseArguments looks for an
  // empty list only after joining both.
  sub->add_option("FILE", invocation.files);
  sub->add_flag("-r,--recursive", invocation.recursive);
  sub->add_option("-j,--jobs", invocation.jobs)->check(CLI::Range(1u, kMostJobs));
  sub->add_flag("--json", invocation.json);
  sub->add_flag("!--no-progress", invocation.progress);
  if (entry.command == Command::kFix || entry.command == Command::kRebuild)
    sub->add_flag("--dry-run", invocation.dry_run);
  if (entry.command == Command::kFix) AddFixOptions(*sub, invocation.fix);
  if (entry.command == Command::kRebuild) AddRebuildOptions(*sub, invocation.rebuild);
  sub->callback([&invocation, command = entry.command] { invocation.command = command; });
}

// What CLI11 left over, as the first thing wrong with the command line.
void RejectLeftovers(const CLI::App& app) {
  // Words left at the top level are looked at first, and only the first is named: "frob -x" is
  // reported as an unknown command, not as an unrecognized option.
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
  // At most one subcommand is allowed, so this leaves its name as the prefix, or nothing when
  // parsing failed before one was seen.
  for (const CLI::App* sub : app.get_subcommands()) command = sub->get_name() + ": ";
  const std::string_view what = error.what();
  // A missing value or one that is not a number ends up here; a number out of range is refused by
  // the option's own callback.
  if (what.find("--min-age") != std::string_view::npos)
    throw UsageError(command + "--min-age wants a number of seconds, 0 or more");
  for (const char* option : {"--rate", "--offset"}) {
    if (what.find(option) != std::string_view::npos)
      throw UsageError(command + option + " wants a whole number" +
                       (std::string_view(option) == "--rate" ? " of Hz" : " of bytes"));
  }
  if (what.find("--jobs") != std::string_view::npos)
    throw UsageError(command + "-j/--jobs wants a number of files at once from 1 to " +
                     std::to_string(kMostJobs));
  throw UsageError(command + std::string(what));
}

void CheckRebuildOptions(Invocation& invocation) {
  const Invocation::Rebuild& rebuild = invocation.rebuild;
  if (rebuild.output && invocation.files.size() > 1)
    throw UsageError("rebuild: --output names one new file: give one FILE with it");
  // The optionals tell a given value from an absent one, so "--undo --offset 0" is refused
  // although the offset is 0.
  if (rebuild.undo && (rebuild.format || rebuild.rate || rebuild.offset || rebuild.like || rebuild.output ||
                       invocation.dry_run))
    throw UsageError("rebuild: --undo takes no other option");
  if (rebuild.format && rebuild.rate)
    throw UsageError("rebuild: --format gives the rate already: leave out --rate");
  if (invocation.recursive) throw UsageError("rebuild: -r/--recursive: name each file to rebuild");
  // One file after another: a rebuilt file is a healthy sibling of the next.
  invocation.jobs = 1;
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
  // A default of 0 becomes 1 and one of 5000 becomes 1024. It is set before the parse so that -j
  // can replace it.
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
  // The flag counts here only when it stands alone: with a stray word beside it, control goes on
  // to RejectLeftovers, which names that word.
  if (version && app.get_subcommands().empty() && app.remaining().empty())
    return Only(Command::kVersion);
  RejectLeftovers(app);
  // Checked after the leftovers, so that a lone "--bad" is reported as an unrecognized option and
  // not as a missing command.
  if (app.get_subcommands().empty()) throw UsageError("missing command");

  invocation.files.insert(invocation.files.end(), files_after.begin(), files_after.end());
  if (invocation.files.empty())
    throw UsageError(app.get_subcommands().front()->get_name() + ": missing FILE");
  if (invocation.command == Command::kRebuild) CheckRebuildOptions(invocation);
  return invocation;
}

}  // namespace cli
