#include "chunkio/block_reader.h"

#include <algorithm>
#include <cstring>

namespace chunkio {

bool BlockReader::Load(std::uint64_t start, std::uint64_t stop) {
  if (!bytes_) bytes_ = std::make_unique_for_overwrite<std::uint8_t[]>(kBlockBytes);
  // Bytes shared with the block held keep their place relative to the new start.
  const bool overlaps = start_ < stop_ && start < stop_ && stop > start_;
  std::uint64_t read_from = start, read_to = stop;
  if (overlaps && start < start_ && stop <= stop_) {
    std::memmove(bytes_.get() + (start_ - start), bytes_.get(), stop - start_);
    read_to = start_;
  }
  start_ = start;
  stop_ = stop;
  const auto wanted = static_cast<std::size_t>(read_to - read_from);
  const std::size_t got = source_.ReadAt(read_from, {bytes_.get() + (read_from - start), wanted});
  if (got == wanted) return true;
  stop_ = start_;  // nothing held
  return false;
}

const std::uint8_t* BlockReader::Forward(std::uint64_t at, std::size_t n) {
  if (at > size_ || n > size_ - at) return nullptr;
  if (!Holds(at, n)) {
    // A walk usually reads a few headers and jumps over the audio: small blocks first, larger
    // ones while it keeps finding more to read.
    if (!Load(at, at + std::min<std::uint64_t>(forward_bytes_, size_ - at))) return nullptr;
    forward_bytes_ = std::min(forward_bytes_ * 2, kBlockBytes);
  }
  return bytes_.get() + (at - start_);
}

const std::uint8_t* BlockReader::Backward(std::uint64_t at, std::size_t n, std::uint64_t floor) {
  if (at > size_ || n > size_ - at || at < floor) return nullptr;
  if (!Holds(at, n)) {
    const std::uint64_t stop = std::min(size_, at + kLargestPiece);
    const std::uint64_t start = stop - floor > kBlockBytes ? stop - kBlockBytes : floor;
    if (!Load(start, stop)) return nullptr;
  }
  return bytes_.get() + (at - start_);
}

std::uint64_t BlockReader::ZerosEnd(std::uint64_t from, std::uint64_t to) {
  to = std::min(to, size_);
  for (std::uint64_t at = from; at < to;) {
    if (!Holds(at, 1)) {
      // A hole of a sparse file is zero bytes, skipped unread.
      if (const std::uint64_t data = source_.NextDataAt(at); data > at) {
        at = std::min(data, to);
        continue;
      }
      if (!Load(at, at + std::min<std::uint64_t>(kBlockBytes, to - at))) return at;
    }
    const std::uint8_t* begin = bytes_.get() + (at - start_);
    const std::uint8_t* end = begin + (std::min(stop_, to) - at);
    const std::uint8_t* non_zero = std::find_if(begin, end, [](std::uint8_t b) { return b != 0; });
    at += static_cast<std::uint64_t>(non_zero - begin);
    if (non_zero != end) return at;
  }
  return std::max(from, to);
}

std::uint64_t BlockReader::HoleStart(std::uint64_t to, std::uint64_t floor) const {
  // Whether the byte in front of `to` lies in a hole; the hole then starts at the first place
  // from which the next stored byte is `to` or later: found by halving, a few looks in all.
  if (source_.NextDataAt(to - 1) < to) return to;
  std::uint64_t low = floor, high = to - 1;  // the hole's start lies in [low, high]
  while (low < high) {
    const std::uint64_t middle = low + (high - low) / 2;
    if (source_.NextDataAt(middle) >= to) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  return low;
}

std::uint64_t BlockReader::ZerosStart(std::uint64_t to, std::uint64_t floor) {
  to = std::min(to, size_);
  for (std::uint64_t at = to; at > floor;) {
    // The byte before `at`.
    if (!Holds(at - 1, 1)) {
      if (const std::uint64_t hole = HoleStart(at, floor); hole < at) {
        at = hole;
        continue;
      }
      const std::uint64_t start = at - floor > kBlockBytes ? at - kBlockBytes : floor;
      if (!Load(start, at)) return at;
    }
    const std::uint8_t* begin = bytes_.get() + (std::max(start_, floor) - start_);
    const std::uint8_t* end = bytes_.get() + (at - start_);
    const std::uint8_t* p = end;
    while (p > begin && p[-1] == 0) --p;
    at -= static_cast<std::uint64_t>(end - p);
    if (p != begin) return at;
  }
  return std::min(floor, to);
}

}  // namespace chunkio
