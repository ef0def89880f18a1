#include "rebuild/audio_detector.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>

#include "rebuild/audio_start.h"
#include "rebuild/audio_windows.h"
#include "rebuild/reading_stats.h"

namespace rebuild {
namespace {

// The bytes weighed for the ranking: a few windows spread over the file (60 KiB in all).
constexpr std::size_t kRankWindows = 5;
constexpr std::size_t kRankWindowBytes = 12 * 1024;
constexpr std::size_t kPieceBytes = 4 * 1024;
constexpr std::size_t kShownReadings = 8;
// Bits per sample that a reading of sound foretells at least: white noise foretells none (its
// neighbours differ as much as two unrelated samples do), sound at a tenth of its rate a bit
// and more. A piece whose best reading foretells less than kInformativeBits is no audio (random
// bytes, text) and is left out of the ranking.
constexpr double kSoundBits = 0.3;
constexpr double kInformativeBits = 0.15;
// Fewer bytes than this say nothing about sound; fewer than kFewestSureBytes of it (a few hundred
// frames of the widest readings) leave the readings too close to call.
constexpr std::uint64_t kFewestBytes = 512;
constexpr std::uint64_t kFewestSureBytes = 4096;
// A float reading with more samples than this that no sound holds is no float audio.
constexpr double kMostAbsurd = 0.002;
// A reading with a channel that never changes while others do pays for it: 16-bit audio widened
// to 32 bits would otherwise read as well as 16-bit stereo with a silent channel.
constexpr double kDeadChannelBits = 0.5;
// One that holds a value far from silence costs as much as a loud noise channel.
constexpr double kStuckChannelBits = 4;
// The first reading is sure when it foretells this much more per byte than the next.
constexpr double kSureMargin = 0.08;
// A reading of k times the channels of another on the same grid foretells about as well (each of
// its channels is one of the other's at 1/k of the rate, or a sample the other foretells from its
// neighbour): unless it does better by this share, the fewer channels are taken. Where its
// channels come in k groups as loud as each other (channels 0 and c, 1 and c + 1... within
// kSameLoudness), they are plainly the other's channels taken k times: it must do far better.
constexpr double kFewerChannelsMargin = 0.15;
constexpr double kRepeatedChannelsMargin = 0.3;
constexpr double kSameLoudness = 0.08;
// An 8-bit channel whose own past foretells less than kByteNoiseBits of it is noise; beside one
// foretold kByteContrastBits better, it is the low byte of a 16-bit sample.
constexpr double kByteNoiseBits = 0.1;
constexpr double kByteContrastBits = 0.05;
// Bytes spread evenly over their values, read as u8, have an energy of 1/3; a low byte has
// half of that at least.
constexpr double kLowByteEnergy = 1.0 / 6;
// The 16-bit reading then foretells at least this share of what the 8-bit one does.
constexpr double kWholeSamplesShare = 0.5;

struct Candidate {
  SampleGrid grid;
  std::uint16_t channels;
  double score;        // bits per byte
  double sample_bits;  // bits per sample
  std::vector<double> energies;  // of each channel
  std::vector<double> own_bits;  // of each channel, foretold from its own past alone
};

std::vector<SampleGrid> GridsFor(const std::optional<FrameLayout>& known) {
  std::vector<SampleGrid> grids;
  for (const Encoding encoding : kAllEncodings) {
    if (known && known->encoding != encoding) continue;
    for (std::uint32_t phase = 0; phase < BytesPerSample(encoding); ++phase) grids.push_back({encoding, phase});
  }
  return grids;
}

std::vector<std::uint16_t> CountsFor(const std::optional<FrameLayout>& known) {
  if (known) return {known->channels};
  return {std::begin(kDetectedChannelCounts), std::end(kDetectedChannelCounts)};
}

// The ranking's windows, cut into pieces of kPieceBytes: each piece is weighed on its own, so
// that a loud passage does not drown a quiet one and a foreign run at the start is left out
// without the audio behind it.
std::vector<ByteWindow> RankPieces(const chunkio::ByteSource& file, std::uint64_t begin) {
  std::vector<ByteWindow> pieces;
  for (ByteWindow& read : SpreadWindows(file, begin, kRankWindows, kRankWindowBytes)) {
    for (std::size_t at = 0; at < read.bytes.size(); at += kPieceBytes) {
      ByteWindow piece;
      piece.position = read.position + at;
      const std::size_t length = std::min(kPieceBytes, read.bytes.size() - at);
      piece.bytes.assign(read.bytes.begin() + static_cast<std::ptrdiff_t>(at),
                         read.bytes.begin() + static_cast<std::ptrdiff_t>(at + length));
      if (!piece.AllZero()) pieces.push_back(std::move(piece));
    }
  }
  return pieces;
}

// What the pieces that sound in some reading tell of each reading.
class Tally {
 public:
  Tally(std::vector<SampleGrid> grids, std::vector<std::uint16_t> counts)
      : grids_(std::move(grids)), counts_(std::move(counts)), pooled_(grids_.size(), ReadingStats(counts_)),
        scratch_(pooled_),
        bits_(grids_.size(), std::vector<double>(counts_.size())) {}

  // Adds a piece that sounds in some reading (any piece, with `whatever`); whether it was added.
  bool Add(const ByteWindow& piece, bool whatever = false) {
    std::vector<ReadingStats>& own = scratch_;
    for (ReadingStats& stats : own) stats.Clear();
    std::vector<std::vector<double>> bits(grids_.size(), std::vector<double>(counts_.size()));
    double best = -INFINITY;
    for (std::size_t g = 0; g < grids_.size(); ++g) {
      own[g].Add(grids_[g], piece.position, piece.bytes);
      const auto samples = static_cast<double>(own[g].Samples());
      if (samples == 0 || static_cast<double>(own[g].AbsurdSamples()) > kMostAbsurd * samples) continue;
      for (std::size_t c = 0; c < counts_.size(); ++c) {
        const ReadingStats::Gain gain = own[g].GainFor(counts_[c]);
        bits[g][c] = gain.bits - (gain.dead * kDeadChannelBits + gain.stuck * kStuckChannelBits) * samples / counts_[c];
        best = std::max(best, bits[g][c] / samples);
      }
    }
    if (best < kInformativeBits && !whatever) return false;
    for (std::size_t g = 0; g < grids_.size(); ++g) {
      pooled_[g].Merge(own[g]);
      for (std::size_t c = 0; c < counts_.size(); ++c) bits_[g][c] += bits[g][c];
    }
    if (best >= kInformativeBits) audio_.push_back(piece);
    return true;
  }

  // The pieces that sound in some reading.
  const std::vector<ByteWindow>& audio() const { return audio_; }

  std::vector<Candidate> Candidates() const {
    std::vector<Candidate> candidates;
    for (std::size_t g = 0; g < grids_.size(); ++g)
      for (std::size_t c = 0; c < counts_.size(); ++c) candidates.push_back(Score(g, c));
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
    return candidates;
  }

 private:
  Candidate Score(std::size_t g, std::size_t c) const {
    const SampleGrid grid = grids_[g];
    const std::uint16_t channels = counts_[c];
    const ReadingStats& stats = pooled_[g];
    const auto samples = static_cast<double>(stats.Samples());
    if (samples == 0) return {grid, channels, -INFINITY, -INFINITY, {}, {}};
    const double absurd = static_cast<double>(stats.AbsurdSamples()) / samples;
    if (absurd > kMostAbsurd) return {grid, channels, -1 - absurd, -1 - absurd, {}, {}};
    const ReadingStats::Gain pooled = stats.GainFor(channels);
    const double bits = bits_[g][c];
    return {grid, channels, bits / (samples * BytesPerSample(grid.encoding)), bits / samples,
            pooled.energies, pooled.own_bits};
  }

  std::vector<SampleGrid> grids_;
  std::vector<std::uint16_t> counts_;
  std::vector<ReadingStats> pooled_;       // per grid: dead channels, absurd samples
  std::vector<ReadingStats> scratch_;      // per grid: the piece at hand
  std::vector<std::vector<double>> bits_;  // per grid and channel count, summed over the pieces
  std::vector<ByteWindow> audio_;
};

bool IsMultipleOf(const Candidate& many, const Candidate& few) {
  return many.grid == few.grid && many.channels > few.channels && many.channels % few.channels == 0;
}

// Whether the channels of `many` repeat in groups of `few` with the same loudness.
bool RepeatsChannels(const Candidate& many, std::uint16_t few) {
  if (many.energies.size() != many.channels) return false;
  for (std::size_t j = few; j < many.channels; ++j) {
    const double a = many.energies[j], b = many.energies[j % few];
    if (std::fabs(a - b) > kSameLoudness * std::max(a, b)) return false;
  }
  return true;
}

// `ranked` best first: the first is replaced by the reading of the fewest channels it is a
// multiple of that foretells about as well.
void PreferFewerChannels(std::vector<Candidate>& ranked) {
  const Candidate top = ranked.front();
  auto pick = ranked.begin();
  for (auto it = ranked.begin(); it != ranked.end(); ++it) {
    if (!IsMultipleOf(top, *it) || it->channels >= pick->channels) continue;
    const double margin = RepeatsChannels(top, it->channels) ? kRepeatedChannelsMargin : kFewerChannelsMargin;
    if (it->score >= top.score - margin * std::fabs(top.score)) pick = it;
  }
  std::rotate(ranked.begin(), pick, pick + 1);
}

// The parity of the positions that hold the low bytes, where the bytes read as 8-bit numbers in
// `channels` channels come in pairs of a byte that is loud noise to its own past and one that is
// not: the low and high bytes of 16-bit samples. A low byte wraps round at every 256th step of
// its sample, so that it is spread over all its values and no past foretells it, however
// oversampled the sound; its high byte, foretold from the low byte or from another channel's
// copy of it, would otherwise carry an 8-bit reading (dithered silence, a mono source recorded
// as stereo). No recorder writes 8-bit channels of loud white noise beside channels of sound.
// The bytes are weighed as plain numbers (the u8 reading): a law's decoding folds them.
std::optional<std::uint32_t> LowByteParity(const std::vector<Candidate>& ranked, std::uint16_t channels) {
  if (channels % 2 != 0) return std::nullopt;
  const auto bytes = std::find_if(ranked.begin(), ranked.end(), [&](const Candidate& candidate) {
    return candidate.grid.encoding == Encoding::kU8 && candidate.channels == channels;
  });
  if (bytes == ranked.end() || bytes->own_bits.size() != channels || bytes->energies.size() != channels)
    return std::nullopt;
  for (std::uint32_t parity = 0; parity < 2; ++parity) {
    bool split = true;
    for (std::size_t pair = 0; split && pair < channels / 2u; ++pair) {
      const std::size_t low = 2 * pair + parity, high = 2 * pair + 1 - parity;
      split = bytes->own_bits[low] < kByteNoiseBits && bytes->energies[low] >= kLowByteEnergy &&
              bytes->own_bits[high] >= bytes->own_bits[low] + kByteContrastBits;
    }
    if (split) return parity;
  }
  return std::nullopt;
}

// Whether `reading` splits the samples of `whole`, a 16-bit reading, into their bytes (with its
// channels as they come: the bytes of one channel's neighbouring samples, or of several).
bool SplitsSamplesOf(const std::vector<Candidate>& ranked, const Candidate& reading, const Candidate& whole) {
  return whole.grid.encoding == Encoding::kS16 && BytesPerSample(reading.grid.encoding) == 1 &&
         LowByteParity(ranked, reading.channels) == whole.grid.phase;
}

// `ranked` best first: where the first splits 16-bit samples into their bytes, the 16-bit reading
// of those samples takes its place, if it foretells them about as well. Read as 16-bit samples,
// 8-bit audio whose channels are noise beside sound (the bytes of a law, whose low bits are
// scrambled) foretells next to nothing.
void PreferWholeSamples(std::vector<Candidate>& ranked) {
  if (BytesPerSample(ranked.front().grid.encoding) != 1) return;
  const std::optional<std::uint32_t> parity = LowByteParity(ranked, ranked.front().channels);
  if (!parity) return;
  const auto channels = static_cast<std::uint16_t>(ranked.front().channels / 2);
  const auto whole = std::find_if(ranked.begin(), ranked.end(), [&](const Candidate& candidate) {
    return candidate.grid == SampleGrid{Encoding::kS16, *parity} && candidate.channels == channels;
  });
  if (whole == ranked.end() || !(whole->score >= kWholeSamplesShare * ranked.front().score)) return;
  std::rotate(ranked.begin(), whole, whole + 1);
}

// Whether the first reading stands clearly apart from every other: its own multiples may come
// close (they foretell about as well), but none may do clearly better. Readings that split its
// 16-bit samples into their bytes do not count, however well they seem to foretell.
bool StandsApart(const std::vector<Candidate>& ranked) {
  const Candidate& best = ranked.front();
  for (std::size_t i = 1; i < ranked.size(); ++i) {
    if (SplitsSamplesOf(ranked, ranked[i], best)) continue;
    if (IsMultipleOf(ranked[i], best)) {
      if (ranked[i].score > best.score + kFewerChannelsMargin * std::fabs(best.score)) return false;
      continue;
    }
    return best.score - ranked[i].score >= kSureMargin * best.score;
  }
  return true;
}

std::uint64_t BytesIn(const std::vector<ByteWindow>& windows) {
  std::uint64_t bytes = 0;
  for (const ByteWindow& window : windows) bytes += window.bytes.size();
  return bytes;
}

std::uint32_t ShiftFor(const Candidate& candidate, std::uint64_t audio_start) {
  const std::uint64_t start = FirstOnGrid(candidate.grid, audio_start);
  return static_cast<std::uint32_t>(start % (std::uint64_t{BytesPerSample(candidate.grid.encoding)} * candidate.channels));
}

}  // namespace

Detection DetectAudio(const chunkio::ByteSource& file, std::uint64_t from, std::optional<FrameLayout> known) {
  Detection detection;
  if (known && (known->channels == 0 || known->channels > kMostChannels)) return detection;
  detection.leading_zeros = CountZerosFrom(file, from);
  const std::uint64_t zeros_end = from + detection.leading_zeros;
  detection.audio_start = zeros_end;
  Tally tally(GridsFor(known), CountsFor(known));
  const std::vector<ByteWindow> pieces = RankPieces(file, zeros_end);
  for (const ByteWindow& piece : pieces) tally.Add(piece);
  // Where nothing sounds, the ranking is still shown: of all that was read.
  if (tally.audio().empty())
    for (const ByteWindow& piece : pieces) tally.Add(piece, true);
  std::vector<Candidate> candidates = tally.Candidates();
  if (candidates.empty() || pieces.empty()) return detection;
  PreferFewerChannels(candidates);
  PreferWholeSamples(candidates);
  const Candidate& best = candidates.front();
  detection.looks_like_audio =
      std::isfinite(best.score) && best.sample_bits >= kSoundBits && BytesIn(tally.audio()) >= kFewestBytes;
  if (detection.looks_like_audio)
    detection.audio_start = FindAudioStart(file, from, zeros_end, best.grid, best.channels, tally.audio());
  for (std::size_t i = 0; i < candidates.size() && i < kShownReadings; ++i) {
    const Candidate& candidate = candidates[i];
    detection.ranking.push_back({{candidate.grid.encoding, candidate.channels},
                                 ShiftFor(candidate, detection.audio_start),
                                 candidate.score});
  }
  detection.sure = detection.looks_like_audio && BytesIn(tally.audio()) >= kFewestSureBytes && StandsApart(candidates);
  return detection;
}

}  // namespace rebuild
