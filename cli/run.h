#pragma once
// One run of a subcommand over the files of the command line.

#include "cli/arguments.h"

namespace cli {

// Writes every file's result and the summary; returns the exit status.
int RunFiles(const Invocation& invocation);

}  // namespace cli
