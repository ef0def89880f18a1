#include "rebuild/reading_stats.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <cstdio>

#include "rebuild/sample_decoding.h"

namespace rebuild {
namespace {

// A channel foretold better than this (about 60 dB) counts no more: exact copies of a channel
// or digital silence must not outweigh the rest of the evidence.
constexpr double kFinestPrediction = 1.0 / (1 << 20);
// A channel foretold worse than this is noise; loud beside the reading's loudest channel (a
// hundredth of its energy and more) it costs kNoiseChannelBits a sample.
constexpr double kNoiseBits = 0.15;
constexpr double kLoudShare = 0.01;
constexpr double kNoiseChannelBits = 4;
constexpr double kMostCorrelation = 1 - kFinestPrediction;
constexpr std::size_t kRecent = 64;  // samples remembered, more than the longest lag

double BitsOf(double energy, double error) {
  return 0.5 * std::log2(energy / std::max(error, energy * kFinestPrediction));
}

}  // namespace

std::uint64_t FirstOnGrid(SampleGrid grid, std::uint64_t position) {
  const std::uint32_t width = BytesPerSample(grid.encoding);
  return position + (grid.phase + width - position % width) % width;
}

// Each count c needs the lags 1..c (within a frame, and one frame back) and 2c (two frames back).
ReadingStats::ReadingStats(std::span<const std::uint16_t> counts) : cycle_(1) {
  std::size_t longest = 1;
  for (const std::uint16_t count : counts) {
    cycle_ = std::lcm(cycle_, std::size_t{count});
    longest = std::max(longest, std::size_t{count});
  }
  lag_slot_.assign(2 * longest + 1, -1);
  for (std::size_t lag = 1; lag <= longest; ++lag) lag_slot_[lag] = 0;
  for (const std::uint16_t count : counts) lag_slot_[2u * count] = 0;
  for (std::size_t lag = 1; lag < lag_slot_.size(); ++lag) {
    if (lag_slot_[lag] < 0) continue;
    lag_slot_[lag] = static_cast<int>(lags_.size());
    lags_.push_back(lag);
  }
  places_.resize(cycle_);
  lag_squares_.resize(cycle_ * lags_.size());
  lag_counts_.resize(cycle_ * lags_.size());
}

void ReadingStats::Add(SampleGrid grid, std::uint64_t position, std::span<const std::uint8_t> bytes) {
  const std::uint32_t width = BytesPerSample(grid.encoding);
  const std::uint64_t end = position + bytes.size();
  std::array<double, kRecent> recent{};
  std::size_t seen = 0;
  std::uint64_t at = FirstOnGrid(grid, position);
  // A sample's index in the file (at / width) fixes its place, whichever window it is read in.
  for (std::uint64_t index = at / width; at + width <= end; at += width, ++index, ++seen) {
    double value = DecodeSample(grid.encoding, bytes.data() + (at - position));
    if (IsAbsurdSample(value)) {
      ++absurd_;
      value = 0;
    }
    const auto place = static_cast<std::size_t>(index % cycle_);
    places_[place].count += 1;
    places_[place].sum += value;
    places_[place].squares += value * value;
    double* squares = &lag_squares_[place * lags_.size()];
    double* counts = &lag_counts_[place * lags_.size()];
    for (std::size_t slot = 0; slot < lags_.size() && lags_[slot] <= seen; ++slot) {
      const double step = value - recent[(seen - lags_[slot]) % kRecent];
      squares[slot] += step * step;
      counts[slot] += 1;
    }
    recent[seen % kRecent] = value;
  }
}

void ReadingStats::Merge(const ReadingStats& other) {
  for (std::size_t i = 0; i < cycle_; ++i) {
    places_[i].count += other.places_[i].count;
    places_[i].sum += other.places_[i].sum;
    places_[i].squares += other.places_[i].squares;
  }
  for (std::size_t i = 0; i < lag_squares_.size(); ++i) {
    lag_squares_[i] += other.lag_squares_[i];
    lag_counts_[i] += other.lag_counts_[i];
  }
  absurd_ += other.absurd_;
}

std::uint64_t ReadingStats::Samples() const {
  double count = 0;
  for (const Place& place : places_) count += place.count;
  return static_cast<std::uint64_t>(count);
}

// The mean squared difference of the samples at `place` to those `lag` before them.
double ReadingStats::LagMean(std::size_t place, std::size_t lag) const {
  const std::size_t at = place * lags_.size() + static_cast<std::size_t>(lag_slot_[lag]);
  return lag_counts_[at] > 0 ? lag_squares_[at] / lag_counts_[at] : -1;
}

ReadingStats::Channel ReadingStats::ChannelAt(std::uint16_t channels, std::uint16_t first_place) const {
  Channel channel;
  double sum = 0, squares = 0;
  for (std::size_t i = first_place; i < cycle_; i += channels) {
    channel.count += places_[i].count;
    sum += places_[i].sum;
    squares += places_[i].squares;
  }
  if (channel.count == 0) return channel;
  const double mean = sum / channel.count;
  channel.mean = mean;
  // A channel that holds one value throughout has no energy, whatever rounding leaves.
  const double energy = squares - sum * mean;
  if (energy <= 1e-12 * squares) return channel;
  channel.energy = energy / channel.count;
  // Its places take turns in the stream: a reading that fits them all sees them equally loud.
  for (std::size_t i = first_place; i < cycle_; i += channels) {
    const Place& place = places_[i];
    if (place.count == 0) continue;
    const double own_energy = std::max(place.squares / place.count - mean * mean, 0.0);
    channel.unexplained += place.count * BitsOf(channel.energy, own_energy);
  }
  // Differences averaged over the channel's places, weighted by how many each has.
  const auto average = [&](std::size_t lag) {
    double total = 0, count = 0;
    for (std::size_t i = first_place; i < cycle_; i += channels) {
      const double lag_mean = LagMean(i, lag);
      if (lag_mean < 0) continue;
      total += lag_mean * places_[i].count;
      count += places_[i].count;
    }
    return count > 0 ? total / count : 2 * channel.energy;
  };
  // Foretold from its own last two samples: the best second-order predictor (Levinson), from
  // the autocorrelation R(lag) = energy - mean squared difference / 2.
  const double r0 = channel.energy;
  const double r1 = r0 - average(channels) / 2, r2 = r0 - average(2u * channels) / 2;
  const double k1 = std::clamp(r1 / r0, -kMostCorrelation, kMostCorrelation);
  const double e1 = r0 * (1 - k1 * k1);
  const double k2 = std::clamp((r2 - k1 * r1) / e1, -kMostCorrelation, kMostCorrelation);
  channel.own_error = e1 * (1 - k2 * k2);
  channel.cross.resize(channels);
  for (std::size_t lag = 1; lag < channels; ++lag) channel.cross[lag] = average(lag);
  return channel;
}

// Channel k of a frame is foretold from its own past, or from a channel before it in the frame
// (scaled), whichever does better; `first` is the place of the frame's channel 0.
//
// A channel that sounds like loud noise beside the others costs bits instead: no recorder writes
// one, but a reading that splits each sample's bytes into channels does (a 16-bit sample's low
// byte, a float's mantissa) and would otherwise be carried by its other channels. A quiet one
// (an unused input's noise floor) is let be.
double ReadingStats::BitsWithFirstChannelAt(const std::vector<Channel>& channels, std::uint16_t first) {
  const std::size_t count = channels.size();
  double loudest = 0;
  for (const Channel& channel : channels) loudest = std::max(loudest, channel.energy);
  double bits = 0;
  for (std::size_t place = 0; place < count; ++place) {
    const Channel& channel = channels[place];
    if (channel.energy <= 0) continue;
    double error = channel.own_error;
    const std::size_t in_frame = (place + count - first) % count;
    for (std::size_t lag = 1; lag <= in_frame; ++lag) {
      const Channel& before = channels[(place + count - lag) % count];
      if (before.energy <= 0) continue;
      const double offset = channel.mean - before.mean;
      const double covariance = (channel.energy + before.energy - (channel.cross[lag] - offset * offset)) / 2;
      const double correlation = std::min(covariance * covariance / (channel.energy * before.energy), kMostCorrelation);
      error = std::min(error, channel.energy * (1 - correlation));
    }
    const double per_sample = BitsOf(channel.energy, error);
    const bool loud_noise = count > 1 && per_sample < kNoiseBits && channel.energy >= kLoudShare * loudest;
    bits += channel.count * (loud_noise ? -kNoiseChannelBits : per_sample) - channel.unexplained;
    extern bool g_debug; if (g_debug) fprintf(stderr, "first %u place %zu count %.0f energy %g own %g error %g per_sample %.3f noise %d unexplained %.1f\n", first, place, channel.count, channel.energy, channel.own_error, error, per_sample, loud_noise, channel.unexplained);
  }
  return bits;
}

ReadingStats::Gain ReadingStats::GainFor(std::uint16_t channels) const {
  Gain gain;
  if (channels == 0 || cycle_ % channels != 0) return {-INFINITY, 0};
  std::vector<Channel> by_place(channels);
  bool any_live = false;
  for (std::uint16_t place = 0; place < channels; ++place) {
    by_place[place] = ChannelAt(channels, place);
    if (by_place[place].count > 0 && by_place[place].energy <= 0) ++gain.dead;
    any_live = any_live || by_place[place].energy > 0;
  }
  if (!any_live) gain.dead = 0;  // silence throughout: no channel stands out as dead
  gain.bits = -INFINITY;
  for (std::uint16_t first = 0; first < channels; ++first)
    gain.bits = std::max(gain.bits, BitsWithFirstChannelAt(by_place, first));
  return gain;
}

}  // namespace rebuild
