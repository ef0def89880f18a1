// The audio detector's cost against the file's size: it reads a bounded window from a few places
// of the file, never the whole of it, so a 3 GiB file should cost what a 3 MiB one does.
//
//   BM_DetectAudio/bytes:N   a file whose header is gone: 8 KiB of random bytes (an overwritten
//                            start), then 16-bit stereo sound (tones over filtered noise). The
//                            3 MiB file is sound throughout (dense); the 3 GiB one is sparse, with
//                            1 MiB of sound every 256 MiB and holes between (as a file system
//                            stores a file written in places), the last MiB sound too.
//
// The files are made in a scratch folder, removed at the end: WAVHEADER_BENCH_DIR names the
// folder's parent (default: the system's temp folder). Each detection opens the file anew.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <numbers>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "chunkio/byte_source.h"
#include "rebuild/audio_detector.h"

#include "bench/scratch_folder.h"

namespace {

constexpr std::int64_t kMiB = 1 << 20;
constexpr std::int64_t kGiB = kMiB * 1024;
constexpr std::int64_t kStride = 256 * kMiB;
constexpr std::size_t kForeignBytes = 8192;

bench::ScratchFolder& Folder() {
  static bench::ScratchFolder folder("wavheader-detector");
  return folder;
}

// 1 MiB of 16-bit stereo sound: a tone per channel over filtered noise.
std::vector<std::uint8_t> Sound() {
  std::mt19937 generator(3);
  std::normal_distribution<double> noise(0, 0.05);
  std::vector<std::uint8_t> out;
  double rumble[2] = {0, 0};
  for (std::int64_t frame = 0; static_cast<std::int64_t>(out.size()) < kMiB; ++frame) {
    for (int channel = 0; channel < 2; ++channel) {
      rumble[channel] = 0.95 * rumble[channel] + noise(generator);
      const double t = static_cast<double>(frame) / 16000;
      const double value = 0.3 * std::sin(2 * std::numbers::pi * (220.0 + 110 * channel) * t) + 0.1 * rumble[channel];
      const auto bits = static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(value * 32767)));
      out.push_back(static_cast<std::uint8_t>(bits));
      out.push_back(static_cast<std::uint8_t>(bits >> 8));
    }
  }
  return out;
}

void WriteAt(int fd, const std::vector<std::uint8_t>& bytes, std::int64_t at) {
  if (::pwrite(fd, bytes.data(), bytes.size(), at) != static_cast<ssize_t>(bytes.size()))
    throw std::runtime_error("cannot write a benchmark file");
}

// The file of `size` bytes, made on first use.
const std::string& Recording(std::int64_t size) {
  static std::map<std::int64_t, std::string> made;
  auto [it, fresh] = made.try_emplace(size);
  if (!fresh) return it->second;
  it->second = (Folder().path() / ("headerless-" + std::to_string(size) + ".raw")).string();
  const int fd = ::open(it->second.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("cannot create " + it->second);
  std::vector<std::uint8_t> foreign(kForeignBytes);
  std::mt19937 generator(7);
  for (std::uint8_t& byte : foreign) byte = static_cast<std::uint8_t>(generator());
  const std::vector<std::uint8_t> sound = Sound();
  WriteAt(fd, foreign, 0);
  // Sound throughout a small file; in a large one, a MiB at each stride and the last MiB.
  const auto write_sound = [&](std::int64_t from, std::int64_t to) {
    for (std::int64_t at = from; at < to; at += kMiB)
      WriteAt(fd, std::vector<std::uint8_t>(sound.begin(), sound.begin() + std::min(kMiB, to - at)), at);
  };
  if (size <= kStride) {
    write_sound(static_cast<std::int64_t>(kForeignBytes), size);
  } else {
    write_sound(static_cast<std::int64_t>(kForeignBytes), kMiB);
    for (std::int64_t at = kStride; at < size; at += kStride) write_sound(at, std::min(at + kMiB, size));
    write_sound(size - kMiB, size);
  }
  if (::ftruncate(fd, size) != 0 || ::close(fd) != 0) throw std::runtime_error("cannot size " + it->second);
  return it->second;
}

void BM_DetectAudio(benchmark::State& state) {
  const std::string& path = Recording(state.range(0));
  for (auto _ : state) {
    const std::unique_ptr<chunkio::ByteSource> file = chunkio::OpenReadOnlyFile(path);
    const rebuild::Detection detection = rebuild::DetectAudio(*file);
    if (detection.ranking.empty() || !(detection.ranking.front().layout == rebuild::FrameLayout{rebuild::Encoding::kS16, 2}) ||
        detection.audio_start != kForeignBytes)
      state.SkipWithError("the detector did not find the 16-bit stereo sound behind the random bytes");
    benchmark::DoNotOptimize(detection);
  }
  state.counters["file_MiB"] = static_cast<double>(state.range(0)) / kMiB;
}

BENCHMARK(BM_DetectAudio)->ArgName("bytes")->Arg(3 * kMiB)->Arg(3 * kGiB)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
