// wavheader: lists the chunk layout of wave files and repairs their two size fields, with the
// same header tools as the window.

#include <iostream>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "cli/arguments.h"
#include "cli/output_stream.h"
#include "cli/run.h"
#include "cli/tally.h"
#include "cli/usage.h"
#include "platform/program.h"

namespace {

int Print(const char* text) {
  cli::OutputBuffer buffer(platform::StandardStream::kOutput);
  std::ostream out(&buffer);
  out << text;
  out.flush();
  if (buffer.Error() == 0) return cli::kExitOk;
  cli::ReportOutputError(std::cerr, buffer.Error());
  return cli::kExitError;
}

}  // namespace

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);  // first: it gives std::cerr a buffer of its own again
  // A reader that goes away must not kill a run between the two size fields of a file: the
  // failed write says so instead, and the run ends with its repairs whole and synced.
  platform::PrepareStandardStreams();

  // Paths in UTF-8 on every system, whatever names they hold.
  const std::vector<std::string> arguments = platform::ProgramArguments(argc, argv);
  std::vector<const char*> pointers;
  for (std::size_t i = 1; i < arguments.size(); ++i) pointers.push_back(arguments[i].c_str());

  cli::Invocation invocation;
  try {
    invocation = cli::ParseArguments(pointers, std::thread::hardware_concurrency());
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
