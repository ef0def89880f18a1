#pragma once
// What the program says about its own use.

namespace cli {

// The short usage, shown on standard error after a usage error.
extern const char kUsage[];

// The whole help, shown on standard output for --help.
extern const char kHelp[];

}  // namespace cli
