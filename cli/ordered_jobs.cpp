#include "cli/ordered_jobs.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "platform/file.h"

namespace cli {
namespace {

// The work must not take the run down with it: whatever escapes is that file's error.
FileResult Guarded(const FileWork& work, const std::string& path) {
  try {
    return work(path);
  } catch (const std::exception& error) {
    return ErrorResult(error.what());
  }
}

FileResult EntryResult(const FileWork& work, const WalkEntry& entry) {
  return entry.error.empty() ? Guarded(work, entry.path) : ErrorResult(entry.error);
}

// A file whatever its name, links followed.
using FileId = platform::FileId;

std::optional<FileId> IdOf(const std::string& path) {
  platform::FileInfo info;
  if (platform::PathInfo(path, info) != 0) return std::nullopt;  // the work reports it
  return info.id;
}

// Results waiting to be handed on, by their number in the walk's order. Workers take the
// numbers of files to run from a queue and put each result in its slot; the calling thread fills
// the window and empties it from the front, several results at a time: a wake-up for every
// file would cost more than the work spread over the jobs gains on small files.
class Window {
 public:
  using Taken = std::vector<std::pair<std::string, FileResult>>;

  Window(std::size_t size, const FileWork& work) : slots_(size), work_(work) {}

  std::size_t Size() const { return slots_.size(); }

  void RunWorker() {
    for (;;) {
      std::unique_lock lock(mutex_);
      queued_.wait(lock, [&] { return closed_ || !queue_.empty(); });
      if (queue_.empty()) return;
      const std::size_t number = queue_.front();
      queue_.pop_front();
      Slot& slot = At(number);
      // The numbers are taken in order, so an earlier name of the same file is under way or
      // done by now: its turn ends when its work does.
      if (slot.id) released_.wait(lock, [&] { return turns_.at(*slot.id).front() == number; });
      lock.unlock();
      FileResult result = Guarded(work_, slot.path);
      lock.lock();
      slot.result = std::move(result);
      if (slot.id) EndTurn(*slot.id);
      if (AwaitedAreIn()) finished_.notify_one();
    }
  }

  // `id`, when given, makes the file wait for the turns of the names before it.
  void Put(std::size_t number, WalkEntry entry, std::optional<FileId> id) {
    std::lock_guard lock(mutex_);
    Slot& slot = At(number);
    slot.path = std::move(entry.path);
    slot.id.reset();
    if (!entry.error.empty()) {
      slot.result = ErrorResult(std::move(entry.error));
      return;
    }
    if (id) {
      slot.id = id;
      turns_[*id].push_back(number);
    }
    queue_.push_back(number);
    queued_.notify_one();
  }

  // Waits until the results of `first` and `last` are in, then moves out every result that is
  // in, in order from `first`, and frees their slots.
  void Take(std::size_t first, std::size_t last, Taken& taken) {
    taken.clear();
    std::unique_lock lock(mutex_);
    first_awaited_ = first;
    last_awaited_ = last;
    finished_.wait(lock, [&] { return AwaitedAreIn(); });
    first_awaited_ = kNone;
    for (std::size_t number = first; number < first + slots_.size() && At(number).result; ++number) {
      Slot& slot = At(number);
      taken.emplace_back(std::move(slot.path), std::move(*slot.result));
      slot.result.reset();
    }
  }

  // Drops the files that have not started, of those numbered below `put`; returns the number
  // behind the last one that did start (or was a walk's error before it).
  std::size_t Stop(std::size_t put) {
    std::lock_guard lock(mutex_);
    const std::size_t end = queue_.empty() ? put : queue_.front();
    queue_.clear();
    for (std::size_t number = end; number < put; ++number) {
      Slot& slot = At(number);
      slot.result.reset();
      if (slot.id) {
        std::deque<std::size_t>& turns = turns_.at(*slot.id);
        std::erase(turns, number);
        if (turns.empty())
          turns_.erase(*slot.id);
        else
          released_.notify_all();
      }
    }
    return end;
  }

  void Close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    queued_.notify_all();
  }

 private:
  struct Slot {
    std::string path;
    std::optional<FileId> id;  // with JobOptions::one_name_at_a_time
    std::optional<FileResult> result;
  };
  Slot& At(std::size_t number) { return slots_[number % slots_.size()]; }
  bool AwaitedAreIn() {
    return first_awaited_ != kNone && At(first_awaited_).result && At(last_awaited_).result;
  }
  void EndTurn(const FileId& id) {
    std::deque<std::size_t>& turns = turns_.at(id);
    turns.pop_front();
    if (turns.empty())
      turns_.erase(id);
    else
      released_.notify_all();
  }

  std::vector<Slot> slots_;
  const FileWork& work_;
  std::mutex mutex_;
  std::condition_variable queued_;
  std::condition_variable finished_;
  std::condition_variable released_;  // a file's turn ended
  std::deque<std::size_t> queue_;
  // For each file in flight, the numbers of its names in the window, in order: the first one's
  // work runs, the others wait for their turn.
  std::map<FileId, std::deque<std::size_t>> turns_;
  static constexpr std::size_t kNone = SIZE_MAX;
  std::size_t first_awaited_ = kNone;  // the calling thread waits for these two results
  std::size_t last_awaited_ = kNone;
  bool closed_ = false;
};

}  // namespace

// Enough files in flight that the workers still have files queued while the calling thread
// writes out half a window of results.
std::size_t FilesInFlight(unsigned jobs) { return std::size_t{jobs} * 8; }

void RunInOrder(FileWalk& walk, unsigned jobs, const FileWork& work, const ResultSink& sink,
                const JobOptions& options) {
  const std::size_t window_size = std::min(FilesInFlight(jobs), options.max_in_flight);
  if (jobs <= 1 || window_size < 2) {
    // One file at a time: each name of a file finds the work of the earlier ones done.
    while (auto entry = walk.Next()) {
      if (!sink(entry->path, EntryResult(work, *entry))) return;
    }
    return;
  }
  Window window(window_size, work);
  std::vector<std::jthread> workers;
  const std::size_t threads = std::min<std::size_t>(jobs, window_size);
  for (std::size_t i = 0; i < threads; ++i) workers.emplace_back([&window] { window.RunWorker(); });
  // Closed before the workers are joined, also when the sink throws: none waits for ever.
  struct Closer {
    Window& window;
    ~Closer() { window.Close(); }
  } closer{window};
  std::size_t put = 0, handed_on = 0;
  bool walked = false;
  Window::Taken taken;
  for (;;) {
    while (!walked && put - handed_on < window.Size()) {
      auto entry = walk.Next();
      if (!entry) {
        walked = true;
      } else {
        // Known here, in the walk's order, so that the turns follow it.
        std::optional<FileId> id;
        if (options.one_name_at_a_time && entry->error.empty()) id = IdOf(entry->path);
        window.Put(put++, std::move(*entry), id);
      }
    }
    if (handed_on == put) break;
    // Half a window at a time while the walk goes on; at its end, each result as it comes.
    const std::size_t last = walked ? handed_on : std::min(put - 1, handed_on + window.Size() / 2 - 1);
    window.Take(handed_on, last, taken);
    for (auto& [path, result] : taken) {
      ++handed_on;
      if (!sink(path, std::move(result)) && !walked) {
        // The results of the files under way are still handed on, one by one as they come.
        walked = true;
        put = window.Stop(put);
      }
    }
  }
}

}  // namespace cli
