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
// The evidence (natural log of the likelihood ratio) that makes bytes in front of the audio a
// foreign run: about five random samples' worth.
constexpr double kLeastForeignEvidence = 20;

// A logarithmic law's codes are finest near zero, so random bytes would read as quiet samples
// far more often than linear ones do: its samples are judged by their code's rank among the
// law's values (the law undone to a linear 8-bit scale), where random bytes spread evenly.
class CodeRanks {
 public:
  explicit CodeRanks(Encoding encoding) : encoding_(encoding) {
    if (encoding != Encoding::kMulaw && encoding != Encoding::kAlaw) return;
    std::array<double, 256> values{};
    for (int code = 0; code < 256; ++code) {
      const auto byte = static_cast<std::uint8_t>(code);
      values[static_cast<std::size_t>(code)] = DecodeSample(encoding, &byte);
    }
    std::array<double, 256> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    for (std::size_t code = 0; code < 256; ++code) {
      const auto rank = std::lower_bound(sorted.begin(), sorted.end(), values[code]) - sorted.begin();
      ranks_[code] = (static_cast<double>(rank) - 127.5) / 128;
    }
    ranked_ = true;
  }
  double ValueAt(const std::uint8_t* bytes) const { return ranked_ ? ranks_[bytes[0]] : DecodeSample(encoding_, bytes); }

 private:
  Encoding encoding_;
  bool ranked_ = false;
  std::array<double, 256> ranks_{};
};

std::vector<double> SamplesOf(SampleGrid grid, const ByteWindow& window) {
  const std::uint32_t width = BytesPerSample(grid.encoding);
  const CodeRanks codes(grid.encoding);
  std::vector<double> samples;
  for (std::uint64_t at = FirstOnGrid(grid, window.position); at + width <= window.End(); at += width)
    samples.push_back(codes.ValueAt(window.bytes.data() + (at - window.position)));
  return samples;
}

// Tells a sample of the reading's audio from one of bytes that are no audio. Audio is foretold
// from the next two samples of its channel (the best such predictor for the audio seen elsewhere
// in the file), its errors mostly small (Laplace-distributed at the audio's own scale), some of
// any size (quiet passages foretold worse than loud ones, onsets): a density falling as 1/error.
// Bytes that are no audio read as samples anywhere in full scale. Each sample gives evidence, a
// log-likelihood ratio, for foreign bytes (> 0) or audio (< 0). Foretelling from the samples
// behind lets the first samples of audio behind foreign bytes be judged as audio.
class SampleJudge {
 public:
  SampleJudge(SampleGrid grid, std::uint16_t channels, const std::vector<ByteWindow>& audio) : channels_(channels) {
    double s00 = 0, s11 = 0, s22 = 0, s01 = 0, s02 = 0, s12 = 0;
    std::vector<std::array<double, 3>> triples;
    for (const ByteWindow& window : audio) {
      const std::vector<double> x = SamplesOf(grid, window);
      for (std::size_t i = 0; i + 2u * channels < x.size(); ++i) {
        const std::array<double, 3> t = {x[i], x[i + channels], x[i + 2u * channels]};
        if (IsAbsurdSample(t[0]) || IsAbsurdSample(t[1]) || IsAbsurdSample(t[2])) continue;
        triples.push_back(t);
        s00 += t[0] * t[0], s11 += t[1] * t[1], s22 += t[2] * t[2];
        s01 += t[0] * t[1], s02 += t[0] * t[2], s12 += t[1] * t[2];
      }
    }
    const double determinant = s11 * s22 - s12 * s12;
    if (determinant > 1e-12 * s11 * s22) {
      first_ = (s01 * s22 - s02 * s12) / determinant;
      second_ = (s02 * s11 - s01 * s12) / determinant;
    } else if (s11 > 0) {
      first_ = s01 / s11;
    }
    double spread = 0;
    for (const auto& t : triples) spread += std::fabs(t[0] - first_ * t[1] - second_ * t[2]);
    scale_ = triples.empty() ? 1 : std::max(spread / static_cast<double>(triples.size()), kFinestScale);
    discerns_ = triples.size() >= kFewestTriples && scale_ < kWidestScale;
    wide_norm_ = 2 * std::log((kWidestError + scale_) / scale_);
  }

  bool Discerns() const { return discerns_; }
  // Samples from `i` on that Evidence() can judge need this many behind them.
  std::size_t Reach() const { return 2u * channels_; }

  double Evidence(const std::vector<double>& x, std::size_t i) const {
    if (IsAbsurdSample(x[i])) return kAbsurdEvidence;
    if (IsAbsurdSample(x[i + channels_]) || IsAbsurdSample(x[i + 2u * channels_])) return kAbsurdEvidence / 2;
    const double error = x[i] - first_ * x[i + channels_] - second_ * x[i + 2u * channels_];
    const double size = std::fabs(error);
    const double audio = (1 - kStray) * std::exp(-size / scale_) / (2 * scale_) + kStray / (wide_norm_ * (size + scale_));
    return std::log(kNoiseDensity) - std::log(audio);
  }

 private:
  static constexpr double kNoiseDensity = 0.5;    // random bytes: anywhere in [-1, 1], for linear codes
  static constexpr double kStray = 0.3;           // audio samples off their prediction by any size
  static constexpr double kWidestError = 2;       // from -1 to 1
  static constexpr double kAbsurdEvidence = 10;   // a float that no sound holds
  static constexpr double kFinestScale = 1e-9;
  static constexpr double kWidestScale = 0.5;     // audio this rough tells nothing from noise
  static constexpr std::size_t kFewestTriples = 64;

  std::uint16_t channels_;
  double first_ = 0, second_ = 0, scale_ = 1, wide_norm_ = 1;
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
Scan ScanFrom(const chunkio::ByteSource& file, std::uint64_t position, SampleGrid grid, const SampleJudge& judge) {
  const std::vector<double> samples = SamplesOf(grid, ReadWindow(file, position, kScanBytes));
  const std::uint32_t width = BytesPerSample(grid.encoding);
  double sum = 0, best_sum = 0;
  std::size_t best = 0;
  const std::size_t judged = samples.size() > judge.Reach() ? samples.size() - judge.Reach() : 0;
  for (std::size_t i = 0; i < judged; ++i) {
    sum += judge.Evidence(samples, i);
    if (sum > best_sum) {
      best_sum = sum;
      best = i + 1;
    }
  }
  const bool whole_window = samples.size() * width + width > kScanBytes;
  // A few samples that fit badly are no foreign run: the audio's own first samples behind zero
  // bytes (a fade-in, a click) must not move its start.
  if (best_sum < kLeastForeignEvidence) best = 0;
  return {position + best * width, whole_window && best + kProbeBytes / width >= judged};
}

bool ProbeIsAudio(const chunkio::ByteSource& file, std::uint64_t position, SampleGrid grid, const SampleJudge& judge) {
  const ByteWindow window = ReadWindow(file, position, kProbeBytes);
  if (window.AllZero()) return false;
  const std::vector<double> samples = SamplesOf(grid, window);
  double sum = 0;
  for (std::size_t i = 0; i + judge.Reach() < samples.size(); ++i) sum += judge.Evidence(samples, i);
  return sum < 0;
}

// Foreign bytes past one scan: probed at doubling distances until audio shows, the edge then
// narrowed by halves and scanned.
std::uint64_t StartBehindLongRun(const chunkio::ByteSource& file, std::uint64_t position, SampleGrid grid,
                                 const SampleJudge& judge) {
  std::uint64_t foreign = position, step = kScanBytes;
  for (;;) {
    const std::uint64_t probe = FirstOnGrid(grid, foreign + step);
    if (probe >= file.Size()) return ScanFrom(file, foreign, grid, judge).start;
    if (ProbeIsAudio(file, probe, grid, judge)) {
      std::uint64_t audio = probe;
      while (audio - foreign > kScanBytes / 2) {
        const std::uint64_t middle = FirstOnGrid(grid, foreign + (audio - foreign) / 2);
        (ProbeIsAudio(file, middle, grid, judge) ? audio : foreign) = middle;
      }
      return ScanFrom(file, foreign, grid, judge).start;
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
std::uint64_t ChunkEnd(const ByteWindow& window, std::size_t at) {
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

// Where the remains of a header's chunks, found in front of the start or just behind it, end; 0
// for none.
std::uint64_t ChunkRemainsEnd(const chunkio::ByteSource& file, std::uint64_t scan_start, std::uint64_t start) {
  const std::uint64_t begin = start > scan_start + kProbeBytes ? start - kProbeBytes : scan_start;
  const ByteWindow window = ReadWindow(file, begin, static_cast<std::size_t>(start + 64 - begin));
  std::uint64_t end = 0;
  for (std::size_t at = 0; at + 4 <= window.bytes.size(); ++at) end = std::max(end, ChunkEnd(window, at));
  return end;
}

// Foreign runs are mostly whole sectors: a start found a few frames short of a sector's edge, or
// a frame or two past it, is taken at the edge (the first samples of audio can fit as badly as
// foreign bytes, and foreign bytes as well as audio).
std::uint64_t AtSectorEdge(std::uint64_t start, std::uint64_t scan_start, SampleGrid grid, std::uint16_t channels) {
  const std::uint64_t frame = std::uint64_t{channels} * BytesPerSample(grid.encoding);
  const std::uint64_t after = (start + kSector - 1) / kSector * kSector;
  if (after - start <= std::max<std::uint64_t>(4 * frame, 16) && FirstOnGrid(grid, after) == after) return after;
  const std::uint64_t before = start / kSector * kSector;
  if (before > scan_start && start - before <= 2 * frame && FirstOnGrid(grid, before) == before) return before;
  return start;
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
    const Scan scan = ScanFrom(file, scan_start, grid, judge);
    start = scan.foreign_to_end ? StartBehindLongRun(file, scan_start, grid, judge) : scan.start;
  }
  // A header's remains end where its audio starts: a start found a frame or two past their end
  // is the audio's first samples judged as foreign, and is taken back to it.
  if (const std::uint64_t remains = ChunkRemainsEnd(file, scan_start, start); remains > 0) {
    const std::uint64_t behind = FirstOnGrid(grid, remains);
    const std::uint64_t frame = std::uint64_t{channels} * width;
    if (behind > start || (behind > scan_start && start - behind <= 2 * frame)) return behind;
  }
  return start > scan_start ? AtSectorEdge(start, scan_start, grid, channels) : start;
}

}  // namespace rebuild
