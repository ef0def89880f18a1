#pragma once
// A stretch of a source held in memory, for the looks that read many small pieces of the same
// bytes: chunk headers one behind another, the end of a file read backwards, runs of zero bytes.
// Every such look goes through one of these, so a byte is read from the source once per look.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "chunkio/byte_source.h"

namespace chunkio {

class BlockReader {
 public:
  static constexpr std::size_t kBlockBytes = 64 * 1024;
  // The most bytes one call asks for: a chunk header with its type code, and a little more.
  static constexpr std::size_t kLargestPiece = 16;

  explicit BlockReader(const ByteSource& source) : source_(source), size_(source.Size()) {}

  std::uint64_t Size() const { return size_; }
  const ByteSource& Source() const { return source_; }

  // The `n` (at most kLargestPiece) bytes at `at`, or nullptr when the source does not give
  // them all. A walk forward: what is not held is read as the block that starts at `at`.
  const std::uint8_t* Forward(std::uint64_t at, std::size_t n);

  // The same for a walk backward that goes no further back than `floor`: what is not held is
  // read as the block that ends behind these bytes, keeping what it shares with the block held,
  // so a backward pass reads each byte once.
  const std::uint8_t* Backward(std::uint64_t at, std::size_t n, std::uint64_t floor);

  // The stretch held now, [HeldStart(), HeldStop()): a pass over many places reads each one
  // from the pointer the last call gave, and calls again only outside it.
  std::uint64_t HeldStart() const { return start_; }
  std::uint64_t HeldStop() const { return stop_; }

  // Where the run of zero bytes that starts at `from` ends, at `to` at the latest: reads only
  // as far as the zeros go, and a sparse file's holes not at all.
  std::uint64_t ZerosEnd(std::uint64_t from, std::uint64_t to);
  // Where the run of zero bytes that ends at `to` starts, at `floor` at the earliest.
  std::uint64_t ZerosStart(std::uint64_t to, std::uint64_t floor);

 private:
  bool Holds(std::uint64_t at, std::size_t n) const {
    return at >= start_ && at <= stop_ && n <= stop_ - at;
  }
  bool Load(std::uint64_t start, std::uint64_t stop);
  // Where the hole of a sparse file that ends at `to` starts (not before `floor`); `to` when the
  // byte in front of it is stored.
  std::uint64_t HoleStart(std::uint64_t to, std::uint64_t floor) const;

  const ByteSource& source_;
  const std::uint64_t size_;
  std::unique_ptr<std::uint8_t[]> bytes_;  // allocated, not zeroed, on first use
  std::uint64_t start_ = 0;                // the source's bytes [start_, stop_) are held
  std::uint64_t stop_ = 0;
  std::size_t forward_bytes_ = 4 * 1024;  // the next forward block's size
};

// Places read one after another going backwards, `n` bytes each, no further back than `floor`:
// each comes from the block held when it holds it, so a pass over a MiB of places costs a
// comparison a place and a read a block.
class BackwardCursor {
 public:
  BackwardCursor(BlockReader& blocks, std::size_t n, std::uint64_t floor)
      : blocks_(blocks), n_(n), floor_(floor) {}

  // The bytes at `at`, or nullptr when the source does not give them all.
  const std::uint8_t* At(std::uint64_t at) {
    if (at < start_ || at + n_ > stop_) {
      const std::uint8_t* bytes = blocks_.Backward(at, n_, floor_);
      if (!bytes) return nullptr;
      start_ = blocks_.HeldStart();
      stop_ = blocks_.HeldStop();
      held_ = bytes - (at - start_);
    }
    return held_ + (at - start_);
  }

 private:
  BlockReader& blocks_;
  const std::size_t n_;
  const std::uint64_t floor_;
  const std::uint8_t* held_ = nullptr;  // the byte at start_
  std::uint64_t start_ = 1;
  std::uint64_t stop_ = 0;
};

}  // namespace chunkio
