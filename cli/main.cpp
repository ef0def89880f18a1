// wavheader: lists the chunk layout of wave files and repairs their two size fields, with the
// same header tools as the window.

#include <cstring>
#include <iostream>
#include <span>

#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/file_system_sync.h"
#include "cli/report.h"
#include "cli/usage.h"

namespace {

using cli::Command;

cli::FileResult RunOne(const cli::Invocation& invocation, const std::string& path) {
  switch (invocation.command) {
    case Command::kHeader:
      return cli::ListFile(path, header::LineList::kHeader);
    case Command::kFormat:
      return cli::ListFile(path, header::LineList::kWaveFormat);
    case Command::kFix:
      return cli::FixFile(path, invocation.dry_run);
    case Command::kCheck:
    default:
      return cli::CheckFile(path);
  }
}

// Output that could not be written (a full disk, a closed pipe) is an error like any other.
int Finish(int status) {
  std::cout.flush();
  if (std::cout) return status;
  std::cerr << "wavheader: standard output: write error\n";
  return cli::kExitError;
}

}  // namespace

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);  // std::cerr stays tied to std::cout: errors come in order

  cli::Invocation invocation;
  try {
    invocation = cli::ParseArguments(std::span<const char* const>(argv + 1, argc - 1));
  } catch (const cli::UsageError& error) {
    std::cerr << "wavheader: " << error.what() << '\n' << cli::kUsage;
    return cli::kExitError;
  }

  switch (invocation.command) {
    case Command::kHelp:
      std::cout << cli::kHelp;
      return Finish(cli::kExitOk);
    case Command::kVersion:
      std::cout << "wavheader " WAVHEADER_VERSION "\n";
      return Finish(cli::kExitOk);
    default:
      break;
  }

  // check prints one line per file, the others a block each.
  const bool headed = invocation.command != Command::kCheck && invocation.files.size() > 1;
  cli::Report report(std::cout, std::cerr, headed);
  const bool writes = invocation.command == Command::kFix && !invocation.dry_run;
  cli::FileSystemSync durable;
  for (const std::string& path : invocation.files) {
    const cli::FileResult result = RunOne(invocation, path);
    if (writes && result.error.empty()) durable.Remember(path);
    report.Add(path, result);
  }
  // The repairs are on disk before the exit status says so.
  for (const auto& failure : durable.SyncAll())
    report.Add(failure.path, {{}, failure.message + " (its repair may not be on disk)", false});
  return Finish(report.ExitStatus());
}
