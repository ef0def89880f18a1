#include "cli/ordered_jobs.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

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

// Results waiting to be handed on, by their number in the walk's order. Workers take the
// numbers of files to run from a queue and put each result in its slot; the calling thread fills
// the window and empties it from the front.
class Window {
 public:
  Window(std::size_t size, const FileWork& work) : slots_(size), work_(work) {}

  void RunWorker() {
    for (;;) {
      std::unique_lock lock(mutex_);
      queued_.wait(lock, [&] { return closed_ || !queue_.empty(); });
      if (queue_.empty()) return;
      const std::size_t number = queue_.front();
      queue_.pop_front();
      Slot& slot = At(number);
      lock.unlock();
      FileResult result = Guarded(work_, slot.path);
      lock.lock();
      slot.result = std::move(result);
      // Waking the calling thread for a result it cannot hand on yet costs a switch per file.
      if (number == awaited_) finished_.notify_one();
    }
  }

  bool HasRoom(std::size_t in_flight) const { return in_flight < slots_.size(); }

  void Put(std::size_t number, WalkEntry entry) {
    std::lock_guard lock(mutex_);
    Slot& slot = At(number);
    slot.path = std::move(entry.path);
    if (!entry.error.empty()) {
      slot.result = ErrorResult(std::move(entry.error));
      return;
    }
    queue_.push_back(number);
    queued_.notify_one();
  }

  // Waits for the result of file `number` and frees its slot.
  std::pair<std::string, FileResult> Take(std::size_t number) {
    std::unique_lock lock(mutex_);
    Slot& slot = At(number);
    awaited_ = number;
    finished_.wait(lock, [&] { return slot.result.has_value(); });
    awaited_ = kNone;
    std::pair<std::string, FileResult> taken{std::move(slot.path), std::move(*slot.result)};
    slot.result.reset();
    return taken;
  }

  void Close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    queued_.notify_all();
  }

 private:
  struct Slot {
    std::string path;
    std::optional<FileResult> result;
  };
  Slot& At(std::size_t number) { return slots_[number % slots_.size()]; }

  std::vector<Slot> slots_;
  const FileWork& work_;
  std::mutex mutex_;
  std::condition_variable queued_;
  std::condition_variable finished_;
  std::deque<std::size_t> queue_;
  static constexpr std::size_t kNone = SIZE_MAX;
  std::size_t awaited_ = kNone;  // the result the calling thread waits for
  bool closed_ = false;
};

// Enough files in flight that no worker waits while the calling thread writes a result out.
std::size_t WindowSize(unsigned jobs) { return std::size_t{jobs} * 4; }

}  // namespace

void RunInOrder(FileWalk& walk, unsigned jobs, const FileWork& work, const ResultSink& sink) {
  if (jobs <= 1) {
    while (auto entry = walk.Next()) sink(entry->path, EntryResult(work, *entry));
    return;
  }
  Window window(WindowSize(jobs), work);
  std::vector<std::jthread> workers;
  for (unsigned i = 0; i < jobs; ++i) workers.emplace_back([&window] { window.RunWorker(); });
  // Closed before the workers are joined, also when the sink throws: none waits for ever.
  struct Closer {
    Window& window;
    ~Closer() { window.Close(); }
  } closer{window};
  std::size_t put = 0, taken = 0;
  bool walked = false;
  while (!walked || taken < put) {
    while (!walked && window.HasRoom(put - taken)) {
      auto entry = walk.Next();
      if (!entry) {
        walked = true;
        break;
      }
      window.Put(put++, std::move(*entry));
    }
    if (taken == put) continue;
    const auto [path, result] = window.Take(taken++);
    sink(path, result);
  }
}

}  // namespace cli
