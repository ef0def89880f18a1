// The correction's cost against the file's size: it reads chunk headers and at most the file's
// tail, never the audio, so a 3 GiB recording should cost what a 1 MiB one does.
//
// Each size is a sparse recording (the audio a hole) made in a scratch folder, removed at the
// end: WAVHEADER_BENCH_DIR names the folder's parent (default: the system's temp folder).
//
//   BM_RepairCutOff/N   the recorder was cut off: both size fields 0, the INFO list behind the
//                       audio (found by the look at the tail); the file is damaged again,
//                       untimed, before each repair
//   BM_RepairIntact/N   a second repair of a whole file: the walk finds the list itself
//   BM_RepairRf64/N     an RF64 recording written into a pipe (ds64's sizes 0), an INFO list
//                       ending it; ds64 is zeroed again, untimed, before each repair
//
// The repairs are not synced: a sync costs what the disk costs, whatever the file's size.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include "bench/wave_files.h"
#include "header/correction.h"
#include "header/header_view.h"

namespace {

constexpr std::int64_t kMiB = 1 << 20;
constexpr std::int64_t kGiB = kMiB * 1024;

class ScratchFolder {
 public:
  ScratchFolder() {
    const char* parent = std::getenv("WAVHEADER_BENCH_DIR");
    std::string pattern = (parent && *parent ? std::filesystem::path(parent)
                                             : std::filesystem::temp_directory_path()) /
                          "wavheader-bench-XXXXXX";
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed in " + pattern);
    path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

ScratchFolder& Folder() {
  static ScratchFolder folder;
  return folder;
}

// One sparse recording per size, made on first use.
const std::string& Recording(std::int64_t size) {
  static std::map<std::int64_t, std::string> made;
  auto [it, fresh] = made.try_emplace(size);
  if (fresh) {
    it->second = (Folder().path() / ("rec-" + std::to_string(size) + ".wav")).string();
    bench::MakeRecording(it->second, static_cast<std::uint64_t>(size), bench::Audio::kSparse);
  }
  return it->second;
}

bool Repair(const std::string& path) {
  header::MemoryView view(path);
  return header::CorrectFile(view, header::CorrectionMode::kWriteUnsynced);
}

void SizeCounters(benchmark::State& state) {
  state.counters["file_MiB"] = static_cast<double>(state.range(0)) / kMiB;
}

void BM_RepairCutOff(benchmark::State& state) {
  const std::string& path = Recording(state.range(0));
  const std::uint64_t info_bytes = bench::InfoList(1).size();
  for (auto _ : state) {
    state.PauseTiming();
    bench::DamageRecording(path, bench::Damage::kCutOff, static_cast<std::uint64_t>(state.range(0)),
                           info_bytes);
    state.ResumeTiming();
    if (!Repair(path)) state.SkipWithError("the correction declined the file");
  }
  SizeCounters(state);
}

void BM_RepairIntact(benchmark::State& state) {
  const std::string& path = Recording(state.range(0));
  for (auto _ : state) {
    if (!Repair(path)) state.SkipWithError("the correction declined the file");
  }
  SizeCounters(state);
}

void BM_RepairRf64(benchmark::State& state) {
  static std::map<std::int64_t, std::string> made;
  auto [it, fresh] = made.try_emplace(state.range(0));
  if (fresh) {
    it->second = (Folder().path() / ("rf64-" + std::to_string(state.range(0)) + ".wav")).string();
    bench::MakeRf64Recording(it->second, static_cast<std::uint64_t>(state.range(0)));
  }
  for (auto _ : state) {
    state.PauseTiming();
    bench::DamageRf64Recording(it->second);
    state.ResumeTiming();
    if (!Repair(it->second)) state.SkipWithError("the correction declined the file");
  }
  SizeCounters(state);
}

void Sizes(benchmark::internal::Benchmark* b) {
  b->ArgName("bytes")->Arg(kMiB)->Arg(64 * kMiB)->Arg(kGiB)->Arg(3 * kGiB);
  b->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_RepairCutOff)->Apply(Sizes);
BENCHMARK(BM_RepairIntact)->Apply(Sizes);
BENCHMARK(BM_RepairRf64)->ArgName("bytes")->Arg(kMiB)->Arg(5 * kGiB)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
