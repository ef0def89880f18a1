#include "rebuild/reading_stats.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

#include "rebuild/sample_decoding.h"

namespace rebuild {
namespace {

// A channel foretold better than this (about 60 dB below the reading's loudest channel) counts
// no more: exact copies of a channel or digital silence must not outweigh the rest.
constexpr double kFinestPrediction = 1.0 / (1 << 20);
// A channel foretold worse than this is noise; loud beside the reading's loudest channel (a
// hundredth of its energy and more) it costs kNoiseChannelBits a sample.
constexpr double kNoiseBits = 0.15;
constexpr double kLoudShare = 0.01;
constexpr double kNoiseChannelBits = 4;
constexpr double kMostCorrelation = 1 - kFinestPrediction;

// Bits a sample saves when foretold with `error` (mean squared), errors below `floor` taken as
// `floor`; never below 0.
double BitsOf(double energy, double error, double floor) {
  return std::max(0.0, 0.5 * std::log2(energy / std::max({error, floor, energy * kFinestPrediction})));
}

}  // namespace

std::uint64_t FirstOnGrid(SampleGrid grid, std::uint64_t position) {
  const std::uint32_t width = BytesPerSample(grid.encoding);
  return position + (grid.phase + width - position % width) % width;
}

ReadingStats::ReadingStats(std::span<const std::uint16_t> counts) : counts_(counts.begin(), counts.end()) {
  for (const std::uint16_t count : counts_) {
    cycle_ = std::lcm(cycle_, std::size_t{count});
    longest_ = std::max(longest_, std::size_t{count});
  }
  places_.resize(cycle_);
  own_.resize(cycle_ * counts_.size() * kSums);
  cross_.resize(cycle_ * (longest_ + 2) * kCrossSums);
}

void ReadingStats::Add(SampleGrid grid, std::uint64_t position, std::span<const std::uint8_t> bytes) {
  const std::uint32_t width = BytesPerSample(grid.encoding);
  const std::uint64_t first = FirstOnGrid(grid, position);
  std::vector<double> x;
  for (std::uint64_t at = first; at + width <= position + bytes.size(); at += width) {
    const double value = DecodeSample(grid.encoding, bytes.data() + (at - position));
    const bool absurd = IsAbsurdSample(value);
    absurd_ += absurd;
    x.push_back(absurd ? 0 : value);
  }
  if (x.empty()) return;
  // Values less their mean: sound may ride on an offset far larger than itself (8-bit samples
  // read as the high byte of 16-bit ones), which sums about zero would lose to rounding.
  const double mean = std::accumulate(x.begin(), x.end(), 0.0) / static_cast<double>(x.size());
  for (double& value : x) value -= mean;
  // A sample's index in the file (at / width) fixes its place, whichever window it is read in.
  const std::uint64_t first_index = first / width;
  for (std::size_t n = 0; n < x.size(); ++n) {
    const auto place = static_cast<std::size_t>((first_index + n) % cycle_);
    places_[place].count += 1;
    places_[place].sum += x[n];
    places_[place].squares += x[n] * x[n];
    for (std::size_t lag = 1; lag <= longest_ + 1 && lag <= n; ++lag) {
      double* sums = &cross_[(place * (longest_ + 2) + lag) * kCrossSums];
      const double other = x[n - lag];
      sums[kMine] += x[n];
      sums[kMineSquares] += x[n] * x[n];
      sums[kOther] += other;
      sums[kOtherSquares] += other * other;
      sums[kProduct] += x[n] * other;
      sums[kCrossPairs] += 1;
    }
    for (std::size_t c = 0; c < counts_.size(); ++c) {
      const std::size_t lag = counts_[c];
      if (n < 2 * lag) continue;
      double* sums = &own_[(place * counts_.size() + c) * kSums];
      const double x0 = x[n], x1 = x[n - lag], x2 = x[n - 2 * lag];
      sums[k0] += x0;
      sums[k1] += x1;
      sums[k2] += x2;
      sums[k00] += x0 * x0;
      sums[k11] += x1 * x1;
      sums[k22] += x2 * x2;
      sums[k01] += x0 * x1;
      sums[k02] += x0 * x2;
      sums[k12] += x1 * x2;
      sums[kPairs] += 1;
    }
  }
}

void ReadingStats::Merge(const ReadingStats& other) {
  for (std::size_t i = 0; i < cycle_; ++i) {
    places_[i].count += other.places_[i].count;
    places_[i].sum += other.places_[i].sum;
    places_[i].squares += other.places_[i].squares;
  }
  const auto add = [](std::vector<double>& mine, const std::vector<double>& theirs) {
    for (std::size_t i = 0; i < mine.size(); ++i) mine[i] += theirs[i];
  };
  add(own_, other.own_);
  add(cross_, other.cross_);
  absurd_ += other.absurd_;
}

std::uint64_t ReadingStats::Samples() const {
  double count = 0;
  for (const Place& place : places_) count += place.count;
  return static_cast<std::uint64_t>(count);
}

// The residual energy of x0 fitted by a1 x1 + a2 x2, least squares; by x1 alone where x1 and x2
// are as good as one.
double ReadingStats::LeastSquaresError(const std::array<double, kSums>& s) {
  const double first_order = s[k11] > 0 ? s[k00] - s[k01] * s[k01] / s[k11] : s[k00];
  const double determinant = s[k11] * s[k22] - s[k12] * s[k12];
  if (!(determinant > 1e-12 * s[k11] * s[k22])) return std::max(first_order, 0.0);
  const double a1 = (s[k01] * s[k22] - s[k02] * s[k12]) / determinant;
  const double a2 = (s[k02] * s[k11] - s[k01] * s[k12]) / determinant;
  return std::max(s[k00] - a1 * s[k01] - a2 * s[k02], 0.0);
}

// A place's samples are taken about their own mean: a reading whose places differ in offset or
// loudness (a float's exponent byte beside its mantissa's) pays for it in `unexplained`, and the
// offsets do not pass for sound that the channels share.
ReadingStats::Channel ReadingStats::ChannelAt(std::size_t count_index, std::uint16_t first_place) const {
  const std::uint16_t channels = counts_[count_index];
  Channel channel;
  double sum = 0, squares = 0, within = 0;
  for (std::size_t i = first_place; i < cycle_; i += channels) {
    const Place& place = places_[i];
    channel.count += place.count;
    sum += place.sum;
    squares += place.squares;
    if (place.count > 0) within += place.squares - place.sum * place.sum / place.count;
  }
  if (channel.count == 0) return channel;
  const double energy = (squares - sum * sum / channel.count) / channel.count;
  // A channel that holds one value throughout has no energy, whatever rounding leaves.
  if (energy <= 1e-12 * squares / channel.count + 1e-300) return channel;
  channel.total_energy = energy;
  channel.energy = std::max(within / channel.count, energy * kFinestPrediction);
  for (std::size_t i = first_place; i < cycle_; i += channels) {
    const Place& place = places_[i];
    if (place.count == 0) continue;
    const double own = std::max(place.squares - place.sum * place.sum / place.count, 0.0) / place.count;
    channel.unexplained += place.count * BitsOf(energy, own, 0);
  }
  // The fit's sums taken about each place's means, then pooled.
  std::array<double, kSums> fit{};
  for (std::size_t i = first_place; i < cycle_; i += channels) {
    const double* s = &own_[(i * counts_.size() + count_index) * kSums];
    const double pairs = s[kPairs];
    if (pairs == 0) continue;
    fit[k00] += s[k00] - s[k0] * s[k0] / pairs;
    fit[k11] += s[k11] - s[k1] * s[k1] / pairs;
    fit[k22] += s[k22] - s[k2] * s[k2] / pairs;
    fit[k01] += s[k01] - s[k0] * s[k1] / pairs;
    fit[k02] += s[k02] - s[k0] * s[k2] / pairs;
    fit[k12] += s[k12] - s[k1] * s[k2] / pairs;
    fit[kPairs] += pairs;
  }
  channel.own_error = fit[kPairs] > 0 ? LeastSquaresError(fit) / fit[kPairs] : channel.energy;
  channel.cross.resize(channels + 2u);
  for (std::size_t lag = 1; lag <= channels + 1u; ++lag) {
    double product = 0, mine = 0, other = 0;
    for (std::size_t i = first_place; i < cycle_; i += channels) {
      const double* s = &cross_[(i * (longest_ + 2) + lag) * kCrossSums];
      const double pairs = s[kCrossPairs];
      if (pairs == 0) continue;
      product += s[kProduct] - s[kMine] * s[kOther] / pairs;
      mine += s[kMineSquares] - s[kMine] * s[kMine] / pairs;
      other += s[kOtherSquares] - s[kOther] * s[kOther] / pairs;
    }
    channel.cross[lag] = mine > 0 && other > 0 ? std::min(product * product / (mine * other), kMostCorrelation) : 0;
  }
  return channel;
}

// Each channel is foretold from its own past, or (scaled) from any other sample of its frame or
// the frame before, whichever does better: channels of one recording are often alike, or one
// another's echo. A reading of more channels than the audio has foretells about as well, so
// readings of a few channels are preferred where they do (see the detector's ranking).
//
// A channel that sounds like loud noise beside the others costs bits instead: no recorder writes
// one, but a reading that splits each sample's bytes into channels does (a 16-bit sample's low
// byte, a float's mantissa) and would otherwise be carried by its other channels. A quiet one
// (an unused input's noise floor) is let be.
double ReadingStats::Bits(const std::vector<Channel>& channels) {
  const std::size_t count = channels.size();
  double loudest = 0;
  for (const Channel& channel : channels) loudest = std::max(loudest, channel.energy);
  // One floor for all channels, set by the loudest: a channel far quieter than the others (a few
  // steady low bits of a wider sample) tells little, however well it foretells itself.
  const double floor = loudest * kFinestPrediction;
  double bits = 0;
  for (const Channel& channel : channels) {
    if (channel.energy <= 0) continue;
    double error = channel.own_error;
    for (std::size_t lag = 1; lag <= count + 1; ++lag)
      if (lag != count) error = std::min(error, channel.energy * (1 - channel.cross[lag]));
    const double per_sample = BitsOf(channel.energy, error, floor);
    const bool loud_noise = count > 1 && per_sample < kNoiseBits && channel.energy >= kLoudShare * loudest;
    bits += channel.count * (loud_noise ? -kNoiseChannelBits : per_sample) - channel.unexplained;
  }
  return bits;
}

ReadingStats::Gain ReadingStats::GainFor(std::uint16_t channels) const {
  const auto found = std::find(counts_.begin(), counts_.end(), channels);
  if (found == counts_.end()) return {-INFINITY, 0, {}};
  const auto count_index = static_cast<std::size_t>(found - counts_.begin());
  Gain gain;
  std::vector<Channel> by_place(channels);
  bool any_live = false;
  for (std::uint16_t place = 0; place < channels; ++place) {
    by_place[place] = ChannelAt(count_index, place);
    gain.energies.push_back(by_place[place].total_energy);
    if (by_place[place].count > 0 && by_place[place].energy <= 0) ++gain.dead;
    any_live = any_live || by_place[place].energy > 0;
  }
  if (!any_live) gain.dead = 0;  // silence throughout: no channel stands out as dead
  gain.bits = Bits(by_place);
  return gain;
}

}  // namespace rebuild
