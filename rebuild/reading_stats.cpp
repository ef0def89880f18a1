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
constexpr double kFarOffset = 0.25;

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
  lag_slot_.assign(2 * longest_ + 2, -1);
  for (std::size_t lag = 1; lag <= longest_ + 1; ++lag) lag_slot_[lag] = 0;
  for (const std::uint16_t count : counts_) lag_slot_[2u * count] = 0;
  for (std::size_t lag = 1; lag < lag_slot_.size(); ++lag) {
    if (lag_slot_[lag] < 0) continue;
    lag_slot_[lag] = static_cast<int>(lags_.size());
    lags_.push_back(lag);
  }
  places_.resize(cycle_);
  own_.resize(cycle_ * counts_.size() * kSums);
  cross_.resize(cycle_ * (longest_ + 2) * kCrossSums);
}

// Each sample meets the samples a few places before it once (one product per lag kept); the sums
// of each pairing are then made exact from those and the window's first and last samples.
void ReadingStats::Add(SampleGrid grid, std::uint64_t position, std::span<const std::uint8_t> bytes) {
  const std::uint32_t width = BytesPerSample(grid.encoding);
  const std::uint64_t first = FirstOnGrid(grid, position);
  std::vector<double> x;
  x.reserve(bytes.size() / width + 1);
  const bool floats = grid.encoding == Encoding::kF32 || grid.encoding == Encoding::kF64;
  for (std::uint64_t at = first; at + width <= position + bytes.size(); at += width) {
    const double value = DecodeSample(grid.encoding, bytes.data() + (at - position));
    const bool absurd = floats && IsAbsurdSample(value);
    absurd_ += absurd;
    x.push_back(absurd ? 0 : value);
  }
  if (x.empty()) return;
  // Values less their mean: sound may ride on an offset far larger than itself (8-bit samples
  // read as the high byte of 16-bit ones), which sums about zero would lose to rounding.
  const double mean = std::accumulate(x.begin(), x.end(), 0.0) / static_cast<double>(x.size());
  for (double& value : x) value -= mean;
  // A sample's index in the file (at / width) fixes its place, whichever window it is read in.
  Window window{x, static_cast<std::size_t>((first / width) % cycle_), cycle_, lags_.size()};
  const std::size_t slots = lags_.size(), longest_lag = lags_.back();
  std::size_t place = window.first_place;
  for (std::size_t n = 0; n < x.size(); ++n) {
    const double value = x[n];
    window.sums[place] += value;
    window.squares[place] += value * value;
    window.counts[place] += 1;
    double* products = &window.products[place * slots];
    if (n >= longest_lag) {
      for (std::size_t slot = 0; slot < slots; ++slot) products[slot] += value * x[n - lags_[slot]];
    } else {
      for (std::size_t slot = 0; slot < slots && lags_[slot] <= n; ++slot) products[slot] += value * x[n - lags_[slot]];
    }
    place = place + 1 == cycle_ ? 0 : place + 1;
  }
  for (std::size_t p = 0; p < cycle_; ++p) {
    places_[p].count += window.counts[p];
    places_[p].sum += window.sums[p];
    places_[p].squares += window.squares[p];
  }
  AddPairs(window);
  AddFits(window);
}

ReadingStats::Window::Window(const std::vector<double>& values, std::size_t first, std::size_t places, std::size_t lags)
    : x(values), first_place(first), cycle(places), sums(places), squares(places), counts(places), products(places * lags) {}

std::size_t ReadingStats::Window::PlaceOf(std::size_t n) const { return (first_place + n) % cycle; }

// The first sample at or after `from` at place `place`.
std::size_t ReadingStats::Window::FirstAt(std::size_t place, std::size_t from) const {
  return from + (place + cycle - PlaceOf(from)) % cycle;
}

ReadingStats::Window::Part ReadingStats::Window::Range(std::size_t place, std::size_t from, std::size_t to) const {
  Part part;
  to = std::min(to, x.size());
  for (std::size_t n = FirstAt(place, from); n < to; n += cycle) {
    part.sum += x[n];
    part.squares += x[n] * x[n];
    part.count += 1;
  }
  return part;
}

double ReadingStats::Window::Products(std::size_t place, std::size_t from, std::size_t to, std::size_t lag) const {
  double total = 0;
  to = std::min(to, x.size());
  for (std::size_t n = FirstAt(place, std::max(from, lag)); n < to; n += cycle) total += x[n] * x[n - lag];
  return total;
}

// Each sample with the one `lag` before it, for lag 1 to longest + 1: over n >= lag, the sample
// x[n] at its place and x[n - lag] at the place `lag` before.
void ReadingStats::AddPairs(const Window& w) {
  const std::size_t count = w.x.size();
  for (std::size_t lag = 1; lag <= longest_ + 1 && lag < count; ++lag) {
    const std::size_t slot = static_cast<std::size_t>(lag_slot_[lag]);
    for (std::size_t p = 0; p < cycle_; ++p) {
      const std::size_t q = (p + cycle_ - lag % cycle_) % cycle_;
      const Window::Part head = w.Range(p, 0, lag), tail = w.Range(q, count - lag, count);
      double* sums = &cross_[(p * (longest_ + 2) + lag) * kCrossSums];
      sums[kMine] += w.sums[p] - head.sum;
      sums[kMineSquares] += w.squares[p] - head.squares;
      sums[kOther] += w.sums[q] - tail.sum;
      sums[kOtherSquares] += w.squares[q] - tail.squares;
      sums[kProduct] += w.products[p * lags_.size() + slot];
      sums[kCrossPairs] += w.counts[p] - head.count;
    }
  }
}

// Each sample x0 with the samples one and two frames before it, x1 and x2, for each count: over
// n >= 2 frames.
void ReadingStats::AddFits(const Window& w) {
  const std::size_t count = w.x.size();
  for (std::size_t c = 0; c < counts_.size(); ++c) {
    const std::size_t lag = counts_[c];
    if (count < 2 * lag + 1) continue;
    const std::size_t one = static_cast<std::size_t>(lag_slot_[lag]), two = static_cast<std::size_t>(lag_slot_[2 * lag]);
    for (std::size_t p = 0; p < cycle_; ++p) {
      const std::size_t q1 = (p + cycle_ - lag % cycle_) % cycle_, q2 = (p + cycle_ - (2 * lag) % cycle_) % cycle_;
      const Window::Part head = w.Range(p, 0, 2 * lag);
      const Window::Part one_head = w.Range(q1, 0, lag), one_tail = w.Range(q1, count - lag, count);
      const Window::Part two_tail = w.Range(q2, count - 2 * lag, count);
      double* sums = &own_[(p * counts_.size() + c) * kSums];
      sums[k0] += w.sums[p] - head.sum;
      sums[k00] += w.squares[p] - head.squares;
      sums[k1] += w.sums[q1] - one_head.sum - one_tail.sum;
      sums[k11] += w.squares[q1] - one_head.squares - one_tail.squares;
      sums[k2] += w.sums[q2] - two_tail.sum;
      sums[k22] += w.squares[q2] - two_tail.squares;
      sums[k01] += w.products[p * lags_.size() + one] - w.Products(p, lag, 2 * lag, lag);
      sums[k02] += w.products[p * lags_.size() + two];
      sums[k12] += w.products[q1 * lags_.size() + one] - w.Products(q1, count - lag, count, lag);
      sums[kPairs] += w.counts[p] - head.count;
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

void ReadingStats::Clear() {
  std::fill(places_.begin(), places_.end(), Place{});
  std::fill(own_.begin(), own_.end(), 0.0);
  std::fill(cross_.begin(), cross_.end(), 0.0);
  absurd_ = 0;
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
  channel.mean = sum / channel.count;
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
  if (found == counts_.end()) return {-INFINITY, 0, 0, {}, {}};
  const auto count_index = static_cast<std::size_t>(found - counts_.begin());
  Gain gain;
  std::vector<Channel> by_place(channels);
  bool any_live = false;
  for (std::uint16_t place = 0; place < channels; ++place) {
    by_place[place] = ChannelAt(count_index, place);
    gain.energies.push_back(by_place[place].total_energy);
    gain.own_bits.push_back(by_place[place].energy > 0 ? BitsOf(by_place[place].energy, by_place[place].own_error, 0) : 0);
    // A channel that holds one value far from the others' middle is no silent input: a sample's
    // steady bytes (a float's zero low bytes read as full-scale 8-bit samples).
    if (by_place[place].count > 0 && by_place[place].energy <= 0)
      ++(std::fabs(by_place[place].mean) >= kFarOffset ? gain.stuck : gain.dead);
    any_live = any_live || by_place[place].energy > 0;
  }
  if (!any_live) gain.dead = gain.stuck = 0;  // one value throughout: no channel stands out
  gain.bits = Bits(by_place);
  return gain;
}

}  // namespace rebuild
