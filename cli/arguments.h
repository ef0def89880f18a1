#pragma once
// The command line: a subcommand, its options and the files.

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "rebuild/stream_format.h"

namespace cli {

// fix's policy for a repair at each launch of a recorder.
struct FixPolicy {
  // --min-age: a file changed less than this many seconds ago, or held open for writing by
  // another program, may still be recording; it is skipped.
  std::optional<double> min_age_seconds;
  bool keep_mtime = false;  // --keep-mtime
};

enum class Command { kHeader, kFormat, kFix, kCheck, kRebuild, kHelp, kVersion };

struct Invocation {
  Command command = Command::kHelp;
  bool dry_run = false;    // fix and rebuild
  bool recursive = false;  // folders among the files are walked
  unsigned jobs = 1;       // files handled at once
  bool json = false;       // JSON Lines on standard output instead of the text
  bool progress = true;    // a progress line, where standard error is a terminal
  std::vector<std::string> files;
  FixPolicy fix;  // fix only
  // rebuild only.
  struct Rebuild {
    std::optional<rebuild::StreamFormat> format;
    std::optional<std::uint32_t> rate;
    std::optional<std::uint64_t> offset;
    std::optional<std::string> like;
    std::optional<std::string> output;
    bool undo = false;
  } rebuild;
};

// A command line that does not follow the usage; the text says what is wrong with it.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Parses the arguments behind the program name. Options may stand anywhere among the files;
// after "--" every argument is a file, even one that starts with '-'. A lone "-" is a file name.
// `default_jobs` is what -j means when it is not given.
Invocation ParseArguments(std::span<const char* const> args, unsigned default_jobs);

}  // namespace cli
