#include "cli/run.h"

#include <algorithm>
#include <iostream>
#include <memory>

#include "cli/commands.h"
#include "cli/file_system_sync.h"
#include "repair/file_walk.h"
#include "cli/json_writer.h"
#include "cli/ordered_jobs.h"
#include "cli/output_stream.h"
#include "cli/progress_line.h"
#include "cli/rebuild_command.h"
#include "cli/tally.h"
#include "cli/text_writer.h"
#include "platform/file.h"
#include "platform/program.h"
#include "platform/terminal.h"

namespace cli {
namespace {

FileWork WorkFor(const Invocation& invocation) {
  switch (invocation.command) {
    case Command::kHeader:
      return [](const std::string& path) { return ListFile(path, header::LineList::kHeader); };
    case Command::kFormat:
      return [](const std::string& path) { return ListFile(path, header::LineList::kWaveFormat); };
    case Command::kFix:
      return [policy = invocation.fix, dry_run = invocation.dry_run](const std::string& path) {
        return FixFile(path, policy, dry_run);
      };
    case Command::kRebuild:
      if (invocation.rebuild.undo) return [](const std::string& path) { return UndoRebuildOf(path); };
      return [options = invocation.rebuild, dry_run = invocation.dry_run](const std::string& path) {
        return RebuildFile(path, options, dry_run);
      };
    case Command::kCheck:
    default:
      return [](const std::string& path) { return CheckFile(path); };
  }
}

bool AnyFolder(const std::vector<std::string>& paths) {
  return std::any_of(paths.begin(), paths.end(), [](const std::string& path) {
    platform::FileInfo info;
    return platform::PathInfo(path, info) == 0 && info.kind == platform::FileKind::kFolder;
  });
}

std::unique_ptr<ResultWriter> MakeWriter(const Invocation& invocation, std::ostream& out) {
  if (invocation.json) return std::make_unique<JsonWriter>(out);
  // check prints one line per file, the others a block each, headed when there may be several.
  const bool headed = invocation.command != Command::kCheck &&
                      (invocation.files.size() > 1 || (invocation.recursive && AnyFolder(invocation.files)));
  return std::make_unique<TextWriter>(out, std::cerr, invocation.command, headed);
}

// How many files the run will take, for the progress line. A walk is counted first: a total
// known only at the end would not tell how far the run has come.
std::uint64_t TotalFiles(const Invocation& invocation) {
  if (!invocation.recursive) return invocation.files.size();
  ProgressLine counting(std::cerr, platform::StandardStream::kError, true);
  return repair::CountFiles(invocation.files, true, [&](std::size_t count) {
    counting.Update([&] { return "counting files: " + GroupDigits(count); });
  });
}

// How the open files a repair run may add are shared out. Each file in flight holds the file it
// wrote through open until its result is handed on, and each repair under way one more, which
// holds the file's lock; the sync then holds a few of those until the end of the run. All must
// fit in what the process's limit on open files leaves free, beside the folder a walk lists and
// a spare for what a library opens on the way. The limit is
// raised first when only its soft value stands in the way. When the room is short, one file is
// in flight (a file at a time), the sync takes what is left, and more files in flight come last.
struct OpenFileShares {
  std::size_t in_flight;  // for JobOptions::max_in_flight
  std::size_t held;       // for the sync
};

// How many files may be in flight with `budget` open files: each holds one, and each of the
// (at most `jobs`) being repaired one more.
std::size_t InFlightWithin(std::size_t budget, unsigned jobs) {
  return budget >= 2 * std::size_t{jobs} ? budget - jobs : budget / 2;
}

OpenFileShares ShareOpenFiles(unsigned jobs) {
  constexpr std::size_t kOwn = 2;
  const std::size_t wanted_in_flight = FilesInFlight(jobs);
  const std::size_t wanted_locks = std::min<std::size_t>(jobs, wanted_in_flight);
  const std::size_t room =
      platform::OpenFileRoom(wanted_in_flight + wanted_locks + FileSystemSync::kSyncEachUpTo + kOwn);
  const std::size_t usable = room > kOwn ? room - kOwn : 0;
  const std::size_t held = usable > 2 ? std::min(FileSystemSync::kSyncEachUpTo, usable - 2) : 0;
  return {std::clamp<std::size_t>(InFlightWithin(usable - held, jobs), 1, wanted_in_flight), held};
}

}  // namespace

int RunFiles(const Invocation& invocation) {
  OutputBuffer out_buffer(platform::StandardStream::kOutput);
  std::ostream out(&out_buffer);
  // Whatever the earlier files printed comes before an error line. Untied before `out` goes.
  struct Tie {
    std::ostream* before;
    ~Tie() { std::cerr.tie(before); }
  } tie{std::cerr.tie(&out)};
  const bool err_terminal = platform::IsTerminal(platform::StandardStream::kError);
  const bool show_progress = invocation.progress && err_terminal;
  const std::uint64_t total = show_progress ? TotalFiles(invocation) : 0;
  ProgressLine progress(std::cerr, platform::StandardStream::kError, show_progress && total > 1);
  // The line leaves the terminal before anything else is written to it.
  const bool out_terminal = platform::IsTerminal(platform::StandardStream::kOutput);
  const auto clear_for = [&](const FileResult& result) {
    if (out_terminal || (result.status == Status::kError && !invocation.json)) progress.Erase();
  };

  const std::unique_ptr<ResultWriter> writer = MakeWriter(invocation, out);
  Tally tally(invocation);
  const bool writes = invocation.command == Command::kFix && !invocation.dry_run;
  FileWalk walk(invocation.files, invocation.recursive);
  // Named files need no more jobs than there are files; a walk's count is not known up front.
  const unsigned jobs = invocation.recursive
                            ? invocation.jobs
                            : static_cast<unsigned>(std::min<std::size_t>(invocation.jobs, invocation.files.size()));
  JobOptions options;
  const OpenFileShares shares = writes ? ShareOpenFiles(jobs) : OpenFileShares{SIZE_MAX, 0};
  if (writes) {
    options.one_name_at_a_time = true;
    options.max_in_flight = shares.in_flight;
  }
  FileSystemSync durable(shares.held);
  RunInOrder(
      walk, jobs, WorkFor(invocation),
      [&](const std::string& path, FileResult result) {
        // A fix that stopped part way may have written a field already; that one is made
        // durable too. So is a file whose result can no longer be printed.
        if (writes && (result.status != Status::kError || result.sizes))
          durable.Remember(path, std::move(result.written));
        if (out_buffer.Error() != 0) return false;
        clear_for(result);
        writer->Write(path, result);
        tally.Add(result.status);
        progress.Update([&] { return tally.Progress(std::max(total, tally.Files())); });
        // Output that cannot be written (a closed pipe, a full disk) ends the run early.
        return out_buffer.Error() == 0;
      },
      options);
  out.flush();
  // The repairs are on disk before the exit status says so.
  for (const auto& failure : durable.SyncAll()) {
    const FileResult late = ErrorResult(failure.message + " (its repair may not be on disk)");
    clear_for(late);
    if (out_buffer.Error() == 0) {
      writer->Write(failure.path, late);
    } else {
      std::cerr << "wavheader: " << failure.path << ": " << late.error << '\n';
    }
    tally.AddLateError();
  }
  progress.Erase();
  if (out_buffer.Error() == 0) {
    // A summary where it cannot surprise a script: a walk's run, or a person at the terminal.
    if (tally.Files() > 1 && (invocation.recursive || err_terminal)) std::cerr << tally.Summary() << '\n';
    out.flush();
  }
  if (out_buffer.Error() == 0) return tally.ExitStatus();
  // A run cut short counts nothing: its summary would speak of files it never printed.
  ReportOutputError(std::cerr, out_buffer.Error());
  return kExitError;
}

}  // namespace cli
