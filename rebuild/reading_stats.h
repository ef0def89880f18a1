#pragma once
// What the audio detector measures of one stream of samples: the samples of one encoding at one
// byte phase (position modulo the sample's width) in windows of the file. Neighbouring samples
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
inline constexpr std::uint16_t kDetectedChannelCounts[] = {1, 2, 3, 4, 6, 8};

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
  void Clear();

  std::uint64_t Samples() const;
  // Samples that no sound holds (a float reading of bytes that are no floats).
  std::uint64_t AbsurdSamples() const { return absurd_; }

  struct Gain {
    double bits = 0;         // over all samples
    std::uint16_t dead = 0;   // channels that never change while others do, as a silent input
    std::uint16_t stuck = 0;  // such channels far off the others' middle
    std::vector<double> energies;  // of each channel, about its mean
    std::vector<double> own_bits;  // of each channel: bits a sample saves foretold from its own past alone
  };
  // For one of the counts given at construction.
  Gain GainFor(std::uint16_t channels) const;

 private:
  // The sums that fit a sample x0 to its channel's last two, x1 (one frame back) and x2 (two):
  // the least-squares predictor of the second order, exact over the samples summed.
  // First moments too, so that each place's samples are taken about their own means.
  enum Sum { k0, k1, k2, k00, k11, k22, k01, k02, k12, kPairs, kSums };
  // Sums of a sample and the one `lag` places before it, over the pairs: exact, for channels of
  // any loudness beside each other.
  enum CrossSum { kMine, kMineSquares, kOther, kOtherSquares, kProduct, kCrossPairs, kCrossSums };
  // A channel's sums are those of the places it takes in the cycle of samples.
  struct Place {
    double count = 0, sum = 0, squares = 0;  // of values less their window's mean
  };
  struct Channel {
    double count = 0;
    double mean = 0;            // about the window's mean
    double total_energy = 0;    // mean squared distance of each sample from the channel's mean
    double energy = 0;          // mean squared distance of each sample from its place's mean
    double own_error = 0;       // mean squared error foretold from its own last two samples
    double unexplained = 0;     // bits its places' differing means and loudness cost the reading
    std::vector<double> cross;  // squared correlation with the sample `lag` places before
  };
  // One window's samples (less their mean) and its sums per place.
  struct Window {
    Window(const std::vector<double>& values, std::size_t first, std::size_t places, std::size_t lags);
    struct Part {
      double sum = 0, squares = 0, count = 0;
    };
    std::size_t PlaceOf(std::size_t n) const;
    std::size_t FirstAt(std::size_t place, std::size_t from) const;
    // Over the samples [from, to) at `place`.
    Part Range(std::size_t place, std::size_t from, std::size_t to) const;
    double Products(std::size_t place, std::size_t from, std::size_t to, std::size_t lag) const;

    const std::vector<double>& x;
    std::size_t first_place, cycle;
    std::vector<double> sums, squares, counts;
    std::vector<double> products;  // [place * lags + slot]: x[n] x[n - lag] over n >= lag
  };
  void AddPairs(const Window& window);
  void AddFits(const Window& window);
  static double LeastSquaresError(const std::array<double, kSums>& sums);
  Channel ChannelAt(std::size_t count_index, std::uint16_t first_place) const;
  static double Bits(const std::vector<Channel>& channels);

  std::vector<std::uint16_t> counts_;
  std::size_t cycle_ = 1, longest_ = 1;
  std::vector<std::size_t> lags_;  // the lags multiplied out: 1..longest_ + 1 and twice each count
  std::vector<int> lag_slot_;      // lag -> its slot in lags_, -1 where not kept
  std::vector<Place> places_;
  std::vector<double> own_;  // [(place * counts_.size() + count index) * kSums + sum]
  std::vector<double> cross_;  // [(place * (longest_ + 2) + lag) * kCrossSums + sum], lag 1..longest_ + 1
  std::uint64_t absurd_ = 0;
};

}  // namespace rebuild
