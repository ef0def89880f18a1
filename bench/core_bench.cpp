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
//   BM_RepairMarkersLost/N
//                       markers behind the audio ("cue " and LIST "adtl", no INFO list), both
//                       size fields 0: nothing leads to the markers, so the look for an INFO
//                       list and the look for known chunks each go through the file's last MiB
//                       (on a 1 MiB file, all of it)
//   BM_RepairMarkersIntact/N
//                       the same file whole: the chunks behind the stated end settle it, and
//                       neither look should run, whatever the file's size
//   BM_RepairMarkersZeroTail/N
//                       the same whole file with 1 MiB of zero bytes written behind it, which
//                       its RIFF size does not count: the RIFF chunk is whole as stated once
//                       only zero bytes follow it, so that MiB is read, once; nothing else is
//
// The repairs are not synced: a sync costs what the disk costs, whatever the file's size.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>

#include "bench/wave_files.h"
#include "header/correction.h"
#include "header/header_view.h"

#include "bench/scratch_folder.h"

namespace {

constexpr std::int64_t kMiB = 1 << 20;
constexpr std::int64_t kGiB = kMiB * 1024;

bench::ScratchFolder& Folder() {
  static bench::ScratchFolder folder("wavheader-bench");
  return folder;
}

// The zero bytes written behind a whole recording in BM_RepairMarkersZeroTail.
constexpr std::uint64_t kZeroTail = kMiB;

// One sparse recording per size, tail and zero bytes behind it, made on first use.
const std::string& Recording(std::int64_t size, bench::Tail tail = bench::Tail::kInfoList,
                             std::uint64_t zeros = 0) {
  static std::map<std::tuple<std::int64_t, bench::Tail, std::uint64_t>, std::string> made;
  auto [it, fresh] = made.try_emplace({size, tail, zeros});
  if (fresh) {
    const std::string name = tail == bench::Tail::kMarkers ? "markers-" : "rec-";
    it->second = (Folder().path() / (name + std::to_string(size) + "-" + std::to_string(zeros) +
                                     ".wav")).string();
    bench::MakeRecording(it->second, static_cast<std::uint64_t>(size), bench::Audio::kSparse,
                         1, tail);
    bench::AppendZeros(it->second, zeros);
  }
  return it->second;
}

bool Repair(const std::string& path) {
  header::MemoryView view(path);
  return header::CorrectFile(view, header::CorrectionMode::kWriteUnsynced);
}

// Whether the repair left the sizes a whole recording with `tail_bytes` behind its audio has:
// a repair that took the markers for audio would be timed on another path.
bool HasRightSizes(const std::string& path, std::uint64_t file_size, std::uint64_t tail_bytes) {
  const auto [riff, data] = bench::RightSizes(file_size, tail_bytes);
  unsigned char bytes[bench::kWaveHeaderBytes];
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  const bool read = fd >= 0 && ::pread(fd, bytes, sizeof bytes, 0) == sizeof bytes;
  if (fd >= 0) ::close(fd);
  auto le32 = [&](std::size_t at) {
    return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 |
           std::uint32_t{bytes[at + 2]} << 16 | std::uint32_t{bytes[at + 3]} << 24;
  };
  return read && le32(4) == riff && le32(bench::kDataSizeField) == data;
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

void BM_RepairMarkersLost(benchmark::State& state) {
  const std::string& path = Recording(state.range(0), bench::Tail::kMarkers);
  const std::uint64_t marker_bytes = bench::Markers().size();
  for (auto _ : state) {
    state.PauseTiming();
    bench::DamageRecording(path, bench::Damage::kCutOff, static_cast<std::uint64_t>(state.range(0)),
                           marker_bytes);
    state.ResumeTiming();
    if (!Repair(path)) state.SkipWithError("the correction declined the file");
  }
  if (!HasRightSizes(path, static_cast<std::uint64_t>(state.range(0)), marker_bytes))
    state.SkipWithError("the repair took the markers for audio");
  SizeCounters(state);
}

void BM_RepairMarkersIntact(benchmark::State& state) {
  const std::string& path = Recording(state.range(0), bench::Tail::kMarkers);
  for (auto _ : state) {
    if (!Repair(path)) state.SkipWithError("the correction declined the file");
  }
  if (!HasRightSizes(path, static_cast<std::uint64_t>(state.range(0)), bench::Markers().size()))
    state.SkipWithError("the repair changed a whole recording");
  SizeCounters(state);
}

void BM_RepairMarkersZeroTail(benchmark::State& state) {
  const std::string& path = Recording(state.range(0), bench::Tail::kMarkers, kZeroTail);
  for (auto _ : state) {
    if (!Repair(path)) state.SkipWithError("the correction declined the file");
  }
  // The RIFF size stays as it was: the zero bytes behind the chunk are not counted.
  if (!HasRightSizes(path, static_cast<std::uint64_t>(state.range(0)), bench::Markers().size()))
    state.SkipWithError("the repair changed a whole recording with zero bytes behind");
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
BENCHMARK(BM_RepairMarkersLost)
    ->ArgName("bytes")->Arg(kMiB)->Arg(kGiB)->Unit(benchmark::kMicrosecond);
// 64 KiB: far less than the MiB that a look for known chunks would read in the 1 GiB file.
BENCHMARK(BM_RepairMarkersIntact)
    ->ArgName("bytes")->Arg(64 * 1024)->Arg(kGiB)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RepairMarkersZeroTail)->ArgName("bytes")->Arg(kGiB)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RepairRf64)->ArgName("bytes")->Arg(kMiB)->Arg(5 * kGiB)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
