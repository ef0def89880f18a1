// RunInOrder on two threads, for a file met under two names: with one name at a time, the work
// of the second name starts only once the first name's work is done. The overlap is forced
// where it is allowed: the first name's work holds its thread until the second name's work
// starts (the fault) or a few seconds pass with the other thread idle (sound). Every wait is
// bounded, so a broken turn fails the test instead of hanging it.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "cli/ordered_jobs.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Which works have started and ended, by path, for threads to wait on.
class WorkLog {
 public:
  int Start(const std::string& path) {
    std::lock_guard lock(mutex_);
    const int times = ++started_[path];
    changed_.notify_all();
    return times;
  }
  void End(const std::string& path) {
    std::lock_guard lock(mutex_);
    ++ended_[path];
    changed_.notify_all();
  }
  // Whether the work of `path` has started `times` times by the end of `limit`.
  bool WaitForStarts(const std::string& path, int times, std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return started_[path] >= times; });
  }
  bool WaitForEnd(const std::string& path, std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return ended_[path] >= 1; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::string, int> started_, ended_;
};

struct TwoNames {
  const char* name;
  // Makes the second name of `first` in `folder` and returns it.
  std::function<std::string(const fs::path& folder, const std::string& first)> second;
};
void PrintTo(const TwoNames& value, std::ostream* out) { *out << value.name; }

const TwoNames kTwoNames[] = {
    {"hard_link",
     [](const fs::path& folder, const std::string& first) {
       fs::create_hard_link(first, folder / "b.wav");
       return (folder / "b.wav").string();
     }},
    {"symbolic_link",
     [](const fs::path& folder, const std::string&) {
       fs::create_symlink("a.wav", folder / "b.wav");
       return (folder / "b.wav").string();
     }},
    {"named_twice", [](const fs::path&, const std::string& first) { return first; }},
};

class OneNameAtATime : public ::testing::TestWithParam<TwoNames> {};

TEST_P(OneNameAtATime, SecondNameWaitsForTheFirstEvenWithAThreadFree) {
  const fixtures::TempDir folder;
  const std::string first = folder.Write("a.wav", {1, 2, 3, 4});
  const std::string other = folder.Write("other.wav", {5, 6});
  const std::string second = GetParam().second(folder.path(), first);
  const int second_start = second == first ? 2 : 1;  // named twice: its second start

  WorkLog log;
  bool other_done_meanwhile = false, overlapped = false;
  const cli::FileWork work = [&](const std::string& path) {
    const int start = log.Start(path);
    if (path == first && start == 1) {
      // The other thread takes "other", then the second name: it waits for its turn, or runs.
      other_done_meanwhile = log.WaitForEnd(other, 60s);
      overlapped = log.WaitForStarts(second, second_start, 3s);
    }
    log.End(path);
    return cli::FileResult{};
  };
  std::vector<std::string> handed_on;
  const cli::ResultSink sink = [&](const std::string& path, cli::FileResult result) {
    EXPECT_EQ(result.status, cli::Status::kOk) << path << ": " << result.error;
    handed_on.push_back(path);
    return true;
  };

  cli::FileWalk walk({first, other, second}, false);
  cli::JobOptions options;
  options.one_name_at_a_time = true;
  cli::RunInOrder(walk, 2, work, sink, options);

  EXPECT_TRUE(other_done_meanwhile) << "the two threads never worked at once: the test proves nothing";
  EXPECT_FALSE(overlapped) << "the second name's work started while the first name's ran";
  EXPECT_EQ(handed_on, (std::vector<std::string>{first, other, second}));
}

INSTANTIATE_TEST_SUITE_P(Names, OneNameAtATime, ::testing::ValuesIn(kTwoNames),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
