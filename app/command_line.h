#pragma once
// The window program's command line: at most one file, which the window opens with as if it
// had been chosen with "Sélectionner", and the two options every program answers. Parsed
// before the application object exists, so that --help, --version and a wrong command line
// need no display.

#include <filesystem>
#include <span>
#include <string>

namespace app {

struct StartUp {
  enum class Action { kOpenWindow, kHelp, kVersion, kUsageError };

  Action action = Action::kOpenWindow;
  std::string file;   // kOpenWindow: the absolute path to show, or empty for none
  std::string error;  // kUsageError: what is wrong with the command line
};

extern const char kUsage[];
extern const char kHelp[];

// Parses the arguments behind the program name. A relative FILE is taken from
// `working_folder`. After "--" the argument is a file, even one that starts with '-'; a lone
// "-" is a file name.
StartUp ParseCommandLine(std::span<const char* const> args,
                         const std::filesystem::path& working_folder);

}  // namespace app
