#include "cli/run.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <memory>

#include "cli/commands.h"
#include "cli/file_system_sync.h"
#include "cli/file_walk.h"
#include "cli/json_writer.h"
#include "cli/ordered_jobs.h"
#include "cli/progress_line.h"
#include "cli/tally.h"
#include "cli/text_writer.h"

namespace cli {
namespace {

FileWork WorkFor(const Invocation& invocation) {
  switch (invocation.command) {
    case Command::kHeader:
      return [](const std::string& path) { return ListFile(path, header::LineList::kHeader); };
    case Command::kFormat:
      return [](const std::string& path) { return ListFile(path, header::LineList::kWaveFormat); };
    case Command::kFix:
      return [dry_run = invocation.dry_run](const std::string& path) { return FixFile(path, dry_run); };
    case Command::kCheck:
    default:
      return [](const std::string& path) { return CheckFile(path); };
  }
}

bool AnyFolder(const std::vector<std::string>& paths) {
  return std::any_of(paths.begin(), paths.end(), [](const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
  });
}

std::unique_ptr<ResultWriter> MakeWriter(const Invocation& invocation) {
  if (invocation.json) return std::make_unique<JsonWriter>(std::cout);
  // check prints one line per file, the others a block each, headed when there may be several.
  const bool headed = invocation.command != Command::kCheck &&
                      (invocation.files.size() > 1 || (invocation.recursive && AnyFolder(invocation.files)));
  return std::make_unique<TextWriter>(std::cout, std::cerr, invocation.command, headed);
}

// How many files the run will take, for the progress line. A walk is counted first: a total
// known only at the end would not tell how far the run has come.
std::uint64_t TotalFiles(const Invocation& invocation) {
  if (!invocation.recursive) return invocation.files.size();
  ProgressLine counting(std::cerr, STDERR_FILENO, true);
  return CountFiles(invocation.files, true, [&](std::size_t count) {
    counting.Update([&] { return "counting files: " + GroupDigits(count); });
  });
}

// Output that could not be written (a full disk, a closed pipe) is an error like any other.
int Finish(int status) {
  std::cout.flush();
  if (std::cout) return status;
  std::cerr << "wavheader: standard output: write error\n";
  return kExitError;
}

}  // namespace

int RunFiles(const Invocation& invocation) {
  const bool err_terminal = IsTerminal(STDERR_FILENO);
  const bool show_progress = invocation.progress && err_terminal;
  const std::uint64_t total = show_progress ? TotalFiles(invocation) : 0;
  ProgressLine progress(std::cerr, STDERR_FILENO, show_progress && total > 1);
  // The line leaves the terminal before anything else is written to it.
  const bool out_terminal = IsTerminal(STDOUT_FILENO);
  const auto clear_for = [&](const FileResult& result) {
    if (out_terminal || (result.status == Status::kError && !invocation.json)) progress.Erase();
  };

  const std::unique_ptr<ResultWriter> writer = MakeWriter(invocation);
  Tally tally(invocation);
  const bool writes = invocation.command == Command::kFix && !invocation.dry_run;
  FileSystemSync durable;
  FileWalk walk(invocation.files, invocation.recursive);
  // Named files need no more jobs than there are files; a walk's count is not known up front.
  const unsigned jobs = invocation.recursive
                            ? invocation.jobs
                            : static_cast<unsigned>(std::min<std::size_t>(invocation.jobs, invocation.files.size()));
  RunInOrder(walk, jobs, WorkFor(invocation), [&](const std::string& path, const FileResult& result) {
    // A fix that stopped part way may have written a field already; that one is made durable too.
    if (writes && (result.status != Status::kError || result.sizes)) durable.Remember(path);
    clear_for(result);
    writer->Write(path, result);
    tally.Add(result.status);
    progress.Update([&] { return tally.Progress(std::max(total, tally.Files())); });
  });
  // The repairs are on disk before the exit status says so.
  for (const auto& failure : durable.SyncAll()) {
    const FileResult late = ErrorResult(failure.message + " (its repair may not be on disk)");
    clear_for(late);
    writer->Write(failure.path, late);
    tally.AddLateError();
  }
  progress.Erase();
  // A summary where it cannot surprise a script: a walk's run, or a person at the terminal.
  if (tally.Files() > 1 && (invocation.recursive || err_terminal)) std::cerr << tally.Summary() << '\n';
  return Finish(tally.ExitStatus());
}

}  // namespace cli
