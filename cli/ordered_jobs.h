#pragma once
// Runs the files of a walk on several threads and hands their results back in the walk's order,
// so the output is byte for byte that of one thread. Only a window of files is in flight at
// once: memory stays the same however many files there are, and a slow file holds back the
// output by at most a window's worth of finished results.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "cli/file_result.h"
#include "repair/file_walk.h"

namespace cli {

using repair::FileWalk;
using repair::WalkEntry;

using FileWork = std::function<FileResult(const std::string& path)>;
// Takes each result in the walk's order; false asks the run to start no new file.
using ResultSink = std::function<bool(const std::string& path, FileResult result)>;

struct JobOptions {
  // For work that writes: a file met under two names (a link, a hard link, named twice) is
  // worked on under one name at a time, in the walk's order, as one thread would: the second
  // starts once the first is done, and finds its work done.
  bool one_name_at_a_time = false;
  // At most this many files in flight, where each may hold a file open until its result is
  // handed on.
  std::size_t max_in_flight = SIZE_MAX;
};

// How many files are in flight with `jobs` threads, before JobOptions::max_in_flight.
std::size_t FilesInFlight(unsigned jobs);

// Calls `work` for each file of `walk` on `jobs` threads (on the calling thread when jobs is 1)
// and `sink` for each result on the calling thread, in the walk's order. A walk's error entry
// reaches `sink` as an error result without any work. Once `sink` returns false, no file
// starts any more: the files under way finish, and their results still reach `sink`.
void RunInOrder(FileWalk& walk, unsigned jobs, const FileWork& work, const ResultSink& sink,
                const JobOptions& options = {});

}  // namespace cli
