#include "rebuild/audio_start.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "rebuild/sample_decoding.h"

namespace rebuild {
namespace {

constexpr std::size_t kScanBytes = 64 * 1024;   // read at once where the start is looked for
constexpr std::size_t kProbeBytes = 4096;       // read at each place a long foreign run is probed
constexpr std::uint64_t kSector = 512;
constexpr std::size_t kFalseStartsTried = 4096;  // random samples that measure how often noise fits

std::vector<double> SamplesOf(SampleGrid grid, const ByteWindow& window) {
  const std::uint32_t width = BytesPerSample(grid.encoding);
  std::vector<double> samples;
  for (std::uint64_t at = FirstOnGrid(grid, window.position); at + width <= window.End(); at += width)
    samples.push_back(DecodeSample(grid.encoding, window.bytes.data() + (at - window.position)));
  return samples;
}

double Quantile(std::vector<double> values, double fraction) {
  if (values.empty()) return 0;
  const auto at = static_cast<std::ptrdiff_t>(fraction * static_cast<double>(values.size() - 1));
  std::nth_element(values.begin(), values.begin() + at, values.end());
  return values[static_cast<std::size_t>(at)];
}

// Tells a sample of the reading's audio from one of bytes that are no audio: audio stays within
// the loudness of the audio seen elsewhere in the file, and each sample is close to the next of
// its channel. Each sample gives evidence, a log-likelihood ratio, for foreign bytes (> 0) or
// audio (< 0).
class SampleJudge {
 public:
  SampleJudge(SampleGrid grid, std::uint16_t channels, const std::vector<ByteWindow>& audio) {
    std::vector<double> values, loudness, steps;
    for (const ByteWindow& window : audio) {
      const std::vector<double> samples = SamplesOf(grid, window);
      for (std::size_t i = 0; i + channels < samples.size(); ++i) {
        if (IsAbsurdSample(samples[i]) || IsAbsurdSample(samples[i + channels])) continue;
        values.push_back(samples[i]);
        loudness.push_back(std::fabs(samples[i]));
        steps.push_back(std::fabs(samples[i] - samples[i + channels]));
      }
    }
    loudest_ = Quantile(loudness, 0.9999) * 1.5;
    widest_step_ = Quantile(steps, 0.999) * 1.5;
    double misfits = 0;
    for (std::size_t i = 0; i < loudness.size(); ++i) misfits += loudness[i] > loudest_ || steps[i] > widest_step_;
    const double miss_rate =
        std::clamp(values.empty() ? 1.0 : misfits / static_cast<double>(values.size()), 1e-3, 0.2);
    const double noise_fit = NoiseFitRate(grid, values);
    discerns_ = !values.empty() && noise_fit < 0.5 && widest_step_ > 0;
    fit_evidence_ = std::log(noise_fit / (1 - miss_rate));
    misfit_evidence_ = std::log((1 - noise_fit) / miss_rate);
  }

  bool Discerns() const { return discerns_; }
  bool Fits(double value, double next) const {
    return !IsAbsurdSample(value) && std::fabs(value) <= loudest_ && std::fabs(value - next) <= widest_step_;
  }
  double Evidence(double value, double next) const { return Fits(value, next) ? fit_evidence_ : misfit_evidence_; }

 private:
  // How often a sample of random bytes fits, beside samples of the audio.
  double NoiseFitRate(SampleGrid grid, const std::vector<double>& audio) const {
    if (audio.empty()) return 1;
    const std::uint32_t width = BytesPerSample(grid.encoding);
    std::uint64_t state = 0x9E3779B97F4A7C15u;
    std::array<std::uint8_t, 8> bytes{};
    std::size_t fits = 0;
    for (std::size_t i = 0; i < kFalseStartsTried; ++i) {
      for (std::uint32_t b = 0; b < width; ++b) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        bytes[b] = static_cast<std::uint8_t>(state >> 24);
      }
      fits += Fits(DecodeSample(grid.encoding, bytes.data()), audio[i % audio.size()]);
    }
    return std::clamp(static_cast<double>(fits) / kFalseStartsTried, 1e-4, 0.5);
  }

  double loudest_ = 0, widest_step_ = 0;
  double fit_evidence_ = 0, misfit_evidence_ = 0;
  bool discerns_ = false;
};

struct Scan {
  std::uint64_t start;  // behind the foreign bytes that the scanned bytes hold
  bool foreign_to_end;  // the scanned bytes are foreign up to their end
};

// The most likely end of foreign bytes in the bytes read from `position` (on the grid): the
// place behind which the evidence for foreign bytes, summed from `position`, is greatest. Each
// sample is judged against the next of its channel, so the first samples of audio behind
// foreign bytes are judged as audio.
Scan ScanFrom(const chunkio::ByteSource& file, std::uint64_t position, SampleGrid grid,
              std::uint16_t channels, const SampleJudge& judge) {
  const std::vector<double> samples = SamplesOf(grid, ReadWindow(file, position, kScanBytes));
  const std::uint32_t width = BytesPerSample(grid.encoding);
  double sum = 0, best_sum = 0;
  std::size_t best = 0;
  const std::size_t judged = samples.size() > channels ? samples.size() - channels : 0;
  for (std::size_t i = 0; i < judged; ++i) {
    sum += judge.Evidence(samples[i], samples[i + channels]);
    if (sum > best_sum) {
      best_sum = sum;
      best = i + 1;
    }
  }
  const bool whole_window = samples.size() * width + width > kScanBytes;
  return {position + best * width, whole_window && best + kProbeBytes / width >= judged};
}

bool ProbeIsAudio(const chunkio::ByteSource& file, std::uint64_t position, SampleGrid grid,
                  std::uint16_t channels, const SampleJudge& judge) {
  const ByteWindow window = ReadWindow(file, position, kProbeBytes);
  if (window.AllZero()) return false;
  const std::vector<double> samples = SamplesOf(grid, window);
  double sum = 0;
  for (std::size_t i = 0; i + channels < samples.size(); ++i) sum += judge.Evidence(samples[i], samples[i + channels]);
  return sum < 0;
}

// Foreign bytes past one scan: probed at doubling distances until audio shows, the edge then
// narrowed by halves and scanned.
std::uint64_t StartBehindLongRun(const chunkio::ByteSource& file, std::uint64_t position, SampleGrid grid,
                                 std::uint16_t channels, const SampleJudge& judge) {
  std::uint64_t foreign = position, step = kScanBytes;
  for (;;) {
    const std::uint64_t probe = FirstOnGrid(grid, foreign + step);
    if (probe >= file.Size()) return ScanFrom(file, foreign, grid, channels, judge).start;
    if (ProbeIsAudio(file, probe, grid, channels, judge)) {
      std::uint64_t audio = probe;
      while (audio - foreign > kScanBytes / 2) {
        const std::uint64_t middle = FirstOnGrid(grid, foreign + (audio - foreign) / 2);
        (ProbeIsAudio(file, middle, grid, channels, judge) ? audio : foreign) = middle;
      }
      return ScanFrom(file, foreign, grid, channels, judge).start;
    }
    foreign = probe;
    step *= 2;
  }
}

std::uint32_t Le32(const std::uint8_t* bytes) {
  return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
         std::uint32_t{bytes[3]} << 24;
}

// Where a header's chunk whose identifier starts at `at` ends; 0 for no chunk known.
// Such remains read as quiet audio in places (their small numbers and zero bytes), so their
// identifiers mark them.
std::uint64_t ChunkRemainsEnd(const ByteWindow& window, std::size_t at) {
  const std::string_view id(reinterpret_cast<const char*>(window.bytes.data()) + at, 4);
  const std::uint64_t position = window.position + at;
  if (id == "RIFF" || id == "RF64" || id == "BW64") return position + 12;
  if (id == "WAVE") return position + 4;
  if (id == "data") return position + 8;
  static constexpr std::array<std::string_view, 14> kChunks = {
      "fmt ", "fact", "LIST", "JUNK", "junk", "bext", "ds64", "PAD ", "cue ", "smpl", "inst", "iXML", "id3 ", "INFO"};
  if (std::find(kChunks.begin(), kChunks.end(), id) == kChunks.end()) return 0;
  if (id == "INFO") return position + 4;
  if (at + 8 > window.bytes.size()) return position + 8;
  const std::uint32_t size = Le32(window.bytes.data() + at + 4);
  return position + 8 + (size <= 4096 ? size + size % 2 : 0);
}

// The start moved behind the remains of a header's chunks found in front of it or just behind.
std::uint64_t BehindChunkRemains(const chunkio::ByteSource& file, std::uint64_t scan_start, std::uint64_t start) {
  const std::uint64_t begin = start > scan_start + kProbeBytes ? start - kProbeBytes : scan_start;
  const ByteWindow window = ReadWindow(file, begin, static_cast<std::size_t>(start + 64 - begin));
  std::uint64_t end = start;
  for (std::size_t at = 0; at + 4 <= window.bytes.size(); ++at) end = std::max(end, ChunkRemainsEnd(window, at));
  return end;
}

// Foreign runs are mostly whole sectors: a start found just short of a sector's edge is taken at
// the edge (a few audio samples lost rather than foreign bytes taken for audio).
std::uint64_t AtSectorEdge(std::uint64_t start, SampleGrid grid, std::uint16_t channels) {
  const std::uint64_t edge = (start + kSector - 1) / kSector * kSector;
  const std::uint64_t slack = 2ull * channels * BytesPerSample(grid.encoding);
  return edge - start <= slack && FirstOnGrid(grid, edge) == edge ? edge : start;
}

}  // namespace

std::uint64_t FindAudioStart(const chunkio::ByteSource& file, std::uint64_t from, std::uint64_t zeros_end,
                             SampleGrid grid, std::uint16_t channels, const std::vector<ByteWindow>& audio) {
  const std::uint32_t width = BytesPerSample(grid.encoding);
  // The sample that holds the first byte that is not zero, and never a sample before `from`.
  std::uint64_t scan_start = FirstOnGrid(grid, zeros_end);
  if (scan_start > zeros_end && scan_start >= from + width) scan_start -= width;
  const SampleJudge judge(grid, channels, audio);
  std::uint64_t start = scan_start;
  if (judge.Discerns()) {
    const Scan scan = ScanFrom(file, scan_start, grid, channels, judge);
    start = scan.foreign_to_end ? StartBehindLongRun(file, scan_start, grid, channels, judge) : scan.start;
  }
  const std::uint64_t behind_remains = FirstOnGrid(grid, BehindChunkRemains(file, scan_start, start));
  if (behind_remains > start) return behind_remains;
  return start > scan_start ? AtSectorEdge(start, grid, channels) : start;
}

}  // namespace rebuild
