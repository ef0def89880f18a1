#pragma once
// The command line: a subcommand, its one option and the files.

#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace cli {

enum class Command { kHeader, kFormat, kFix, kCheck, kHelp, kVersion };

struct Invocation {
  Command command = Command::kHelp;
  bool dry_run = false;  // fix only
  std::vector<std::string> files;
};

// A command line that does not follow the usage; the text says what is wrong with it.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Parses the arguments behind the program name. Options may stand anywhere among the files;
// after "--" every argument is a file, even one that starts with '-'. A lone "-" is a file name.
Invocation ParseArguments(std::span<const char* const> args);

}  // namespace cli
