// wavheader: lists the chunk layout of wave files and repairs their two size fields, with the
// same header tools as the window.

#include <unistd.h>

#include <csignal>
#include <iostream>
#include <span>
#include <thread>

#include "cli/arguments.h"
#include "cli/output_stream.h"
#include "cli/run.h"
#include "cli/tally.h"
#include "cli/usage.h"

namespace {

int Print(const char* text) {
  cli::OutputBuffer buffer(STDOUT_FILENO);
  std::ostream out(&buffer);
  out << text;
  out.flush();
  if (buffer.Error() == 0) return cli::kExitOk;
  cli::ReportOutputError(std::cerr, buffer.Error());
  return cli::kExitError;
}

}  // namespace

int main(int argc, char** argv) {
  // A reader that goes away must not kill a run between the two size fields of a file: the
  // failed write says so instead, and the run ends with its repairs whole and synced.
  std::signal(SIGPIPE, SIG_IGN);
  std::ios::sync_with_stdio(false);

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
