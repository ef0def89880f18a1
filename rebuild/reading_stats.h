#pragma once
// What the audio detector measures of one stream of samples: the samples of one encoding at one
// byte phase (position modulo the sample's width) in a window of the file. Neighbouring samples
// of one channel of sound are alike; read with the wrong width, byte order, phase or channel
// count the same bytes come out as noise, or as a stream whose samples differ by their place in
// a cycle (a float's exponent byte beside its mantissa's, a loud channel beside a quiet one).
// The sums kept here tell, for each channel count weighed, how many bits per sample the reading
// foretells.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "rebuild/stream_format.h"

namespace rebuild {

// The channel counts a reading may have: the counts recorders write.
inline constexpr std::array<std::uint16_t, 6> kDetectedChannelCounts = {1, 2, 3, 4, 6, 8};

// Where the samples of a stream lie: every position p with p % width == phase.
struct SampleGrid {
  Encoding encoding;
  std::uint32_t phase;
  bool operator==(const SampleGrid&) const = default;
};

// The first position at or after `position` on the grid.
std::uint64_t FirstOnGrid(SampleGrid grid, std::uint64_t position);

class ReadingStats {
 public:
  // Sums for readings of these channel counts.
  explicit ReadingStats(std::span<const std::uint16_t> counts);

  // Adds the grid's samples in `bytes`, which lie at `position` in the file.
  void Add(SampleGrid grid, std::uint64_t position, std::span<const std::uint8_t> bytes);
  void Merge(const ReadingStats& other);

  std::uint64_t Samples() const;
  // Samples that no sound holds (a float reading of bytes that are no floats).
  std::uint64_t AbsurdSamples() const { return absurd_; }

  struct Gain {
    double bits = 0;         // over all samples, with the channels' first one placed best
    std::uint16_t dead = 0;  // channels that never change while others do
  };
  // One of the counts given at construction.
  Gain GainFor(std::uint16_t channels) const;

 private:
  // A channel's sums are those of the places it takes in the cycle of samples.
  struct Place {
    double count = 0, sum = 0, squares = 0;
  };
  struct Channel {
    double count = 0, mean = 0, energy = 0;
    double own_error = 0;        // mean squared error foretold from its own last two samples
    double unexplained = 0;      // bits its places' differing loudness costs the reading
    std::vector<double> cross;   // mean squared difference to the channel `lag` places before
  };
  Channel ChannelAt(std::uint16_t channels, std::uint16_t first_place) const;
  double LagMean(std::size_t place, std::size_t lag) const;
  static double BitsWithFirstChannelAt(const std::vector<Channel>& channels, std::uint16_t first);

  std::size_t cycle_;
  std::vector<std::size_t> lags_;       // the lags kept, in samples
  std::vector<int> lag_slot_;           // lag -> its slot in lags_, -1 where not kept
  std::vector<Place> places_;
  std::vector<double> lag_squares_, lag_counts_;  // [place * lags_.size() + slot]
  std::uint64_t absurd_ = 0;
};

}  // namespace rebuild
