// Eight threads on libwavheader's C interface at once, each on files and folders of its own: a
// check, a dry run, a repair, a repair that keeps the file's time, and a folder's repair both
// through the callback and through the walk. Built under ThreadSanitizer
// (WAVHEADER_SANITIZE_THREAD), whose first report ends the test (TSAN_OPTIONS in CMakeLists.txt).
// Each result is judged too: every thread's recordings have an audio length of their own, so an
// answer that strayed from another thread would show.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "support/riff_builder.h"
#include "support/temp_dir.h"
#include "wavheader.h"

namespace {

namespace fs = std::filesystem;
using fixtures::Bytes;

constexpr int kThreads = 8;
constexpr int kRounds = 8;
constexpr int kFolderFiles = 3;

// A recording cut off before its sizes were patched: both 0.
Bytes CutOff(std::size_t audio) {
  Bytes file = fixtures::CanonicalWave(audio).Build();
  fixtures::SetLe32(file, 4, 0);
  fixtures::SetLe32(file, 40, 0);
  return file;
}

class Worker {
 public:
  Worker(fs::path folder, std::size_t audio) : folder_(std::move(folder)), audio_(audio) {
    fs::create_directories(folder_ / "callback");
    fs::create_directories(folder_ / "walk");
  }

  void Run() {
    for (int round = 0; round < kRounds; ++round) {
      Check();
      DryRun();
      Fix();
      FixKeepingTime();
      RepairFolderByCallback();
      RepairFolderByWalk();
    }
  }

  const std::vector<std::string>& faults() const { return faults_; }

  // wh_repair_folder's callback; `context` is the worker.
  static int Judged(const char* path, const wh_result* result, void* context) {
    auto* worker = static_cast<Worker*>(context);
    worker->ExpectResult(path, WH_OK, *result, WH_STATUS_REPAIRED);
    ++worker->reported_;
    return 0;
  }

 private:
  std::string CutOffFile(const fs::path& path) const {
    fixtures::WriteFile(path, CutOff(audio_));
    return path.string();
  }

  void Expect(bool holds, const std::string& what) {
    if (!holds) faults_.push_back(folder_.filename().string() + ": " + what);
  }

  // A call that ran, on a cut-off recording of this worker's: its sizes before, and the true ones.
  void ExpectResult(const std::string& path, int code, const wh_result& result, int32_t status) {
    const std::uint64_t file_size = 44 + audio_;
    Expect(code == WH_OK, path + ": " + wh_strerror(code));
    Expect(result.status == status, path + ": status " + std::to_string(result.status));
    Expect(result.skip == WH_SKIP_NONE && result.message[0] == '\0', path + ": " + result.message);
    Expect(result.before.riff_size == 0 && result.before.data_size == 0, path + ": sizes before");
    Expect(result.after.file_size == file_size && result.after.riff_size == file_size - 8 &&
               result.after.data_offset == 44 && result.after.data_size == audio_,
           path + ": sizes after");
  }

  void ExpectBytes(const std::string& path, const Bytes& bytes, const std::string& what) {
    Expect(fixtures::ReadFile(path) == bytes, path + ": " + what);
  }

  void Check() {
    const std::string path = CutOffFile(folder_ / "check.wav");
    wh_result result = WH_RESULT_INIT;
    ExpectResult(path, wh_check(path.c_str(), &result), result, WH_STATUS_NEEDS_REPAIR);
    ExpectBytes(path, CutOff(audio_), "changed by a check");
  }

  void DryRun() {
    const std::string path = CutOffFile(folder_ / "dry.wav");
    wh_result result = WH_RESULT_INIT;
    ExpectResult(path, wh_fix(path.c_str(), WH_DRY_RUN, &result), result, WH_STATUS_NEEDS_REPAIR);
    ExpectBytes(path, CutOff(audio_), "changed by a dry run");
  }

  void Fix() {
    const std::string path = CutOffFile(folder_ / "fix.wav");
    wh_result result = WH_RESULT_INIT;
    ExpectResult(path, wh_fix(path.c_str(), 0, &result), result, WH_STATUS_REPAIRED);
    ExpectBytes(path, fixtures::CanonicalWave(audio_).Build(), "not repaired");
  }

  void FixKeepingTime() {
    const std::string path = CutOffFile(folder_ / "keep.wav");
    const fs::file_time_type recorded = fs::last_write_time(path) - std::chrono::hours(1);
    fs::last_write_time(path, recorded);
    wh_result result = WH_RESULT_INIT;
    ExpectResult(path, wh_fix(path.c_str(), WH_KEEP_MTIME, &result), result, WH_STATUS_REPAIRED);
    Expect(fs::last_write_time(path) == recorded, path + ": time not kept");
  }

  wh_policy TakeEveryFile(unsigned flags) const {
    wh_policy policy;
    wh_policy_init(&policy);
    policy.min_age_seconds = 0;  // the files were just written
    policy.flags = flags;
    return policy;
  }

  void CutOffFolder(const fs::path& folder) const {
    for (int i = 0; i < kFolderFiles; ++i) CutOffFile(folder / (std::to_string(i) + ".wav"));
  }

  void RepairFolderByCallback() {
    const fs::path folder = folder_ / "callback";
    CutOffFolder(folder);
    const wh_policy policy = TakeEveryFile(0);
    reported_ = 0;
    const int code = wh_repair_folder(folder.c_str(), &policy, &Worker::Judged, this);
    Expect(code == WH_OK, folder.string() + ": " + wh_strerror(code));
    Expect(reported_ == kFolderFiles, folder.string() + ": " + std::to_string(reported_) + " files");
  }

  void RepairFolderByWalk() {
    const fs::path folder = folder_ / "walk";
    CutOffFolder(folder);
    const wh_policy policy = TakeEveryFile(WH_KEEP_MTIME);
    wh_folder* walk = nullptr;
    const int opened = wh_folder_open(folder.c_str(), &policy, &walk);
    Expect(opened == WH_OK, folder.string() + ": " + wh_strerror(opened));
    int files = 0;
    wh_result result = WH_RESULT_INIT;
    const char* path = nullptr;
    int next = 0;
    while (walk != nullptr && (next = wh_folder_next(walk, &result, &path)) == 1) {
      ExpectResult(path, WH_OK, result, WH_STATUS_REPAIRED);
      Expect(fs::path(path).parent_path() == folder, std::string(path) + ": outside the walk");
      ++files;
    }
    wh_folder_close(walk);
    Expect(next == 0, folder.string() + ": " + wh_strerror(next));
    Expect(files == kFolderFiles, folder.string() + ": " + std::to_string(files) + " files");
  }

  fs::path folder_;
  std::size_t audio_;
  int reported_ = 0;
  std::vector<std::string> faults_;
};

TEST(LibraryThreads, EightThreadsCheckAndRepairFilesOfTheirOwn) {
  fixtures::TempDir dir;
  std::vector<Worker> workers;
  workers.reserve(kThreads);
  for (int i = 0; i < kThreads; ++i)
    workers.emplace_back(dir.path() / ("thread" + std::to_string(i)), 1000 + 2 * static_cast<std::size_t>(i));

  std::latch start(kThreads);  // all at once, so that the calls overlap
  std::vector<std::thread> threads;
  for (Worker& worker : workers)
    threads.emplace_back([&start, &worker] {
      start.arrive_and_wait();
      worker.Run();
    });
  for (std::thread& thread : threads) thread.join();

  for (const Worker& worker : workers)
    for (const std::string& fault : worker.faults()) ADD_FAILURE() << fault;
}

}  // namespace
