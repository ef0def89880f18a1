// wavheader: lists the chunk layout of wave files and repairs their two size fields, with the
// same header tools as the window.

#include <iostream>
#include <span>
#include <thread>

#include "cli/arguments.h"
#include "cli/run.h"
#include "cli/tally.h"
#include "cli/usage.h"

namespace {

int Print(const char* text) {
  std::cout << text;
  std::cout.flush();
  if (std::cout) return cli::kExitOk;
  std::cerr << "wavheader: standard output: write error\n";
  return cli::kExitError;
}

}  // namespace

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);  // std::cerr stays tied to std::cout: errors come in order

  cli::Invocation invocation;
  try {
    invocation = cli::ParseArguments(std::span<const char* const>(argv + 1, argc - 1),
                                     std::thread::hardware_concurrency());
  } catch (const cli::UsageError& error) {
    std::cerr << "wavheader: " << error.what() << '\n' << cli::kUsage;
    return cli::kExitError;
  }

  switch (invocation.command) {
    case cli::Command::kHelp:
      return Print(cli::kHelp);
    case cli::Command::kVersion:
      return Print("wavheader " WAVHEADER_VERSION "\n");
    default:
      return cli::RunFiles(invocation);
  }
}
