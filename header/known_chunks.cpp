#include "header/known_chunks.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "chunkio/chunk_reader.h"
#include "header/chunk_chain.h"

namespace header {
namespace {

using chunkio::MakeFourCC;

constexpr std::array kKnownIds = {
    // RIFF/WAVE's own; a few writers put the format behind the audio
    MakeFourCC('f', 'm', 't', ' '), MakeFourCC('L', 'I', 'S', 'T'), MakeFourCC('c', 'u', 'e', ' '), MakeFourCC('s', 'm', 'p', 'l'),
    MakeFourCC('i', 'n', 's', 't'), MakeFourCC('f', 'a', 'c', 't'), MakeFourCC('p', 'l', 's', 't'),
    MakeFourCC('D', 'I', 'S', 'P'), MakeFourCC('J', 'U', 'N', 'K'), MakeFourCC('j', 'u', 'n', 'k'),
    MakeFourCC('P', 'A', 'D', ' '), MakeFourCC('F', 'L', 'L', 'R'),
    // broadcast wave and its supplements, ADM
    MakeFourCC('b', 'e', 'x', 't'), MakeFourCC('i', 'X', 'M', 'L'), MakeFourCC('a', 'x', 'm', 'l'),
    MakeFourCC('c', 'a', 'r', 't'), MakeFourCC('u', 'm', 'i', 'd'), MakeFourCC('l', 'e', 'v', 'l'),
    MakeFourCC('q', 'l', 't', 'y'), MakeFourCC('m', 'e', 'x', 't'), MakeFourCC('l', 'i', 'n', 'k'),
    MakeFourCC('c', 'h', 'n', 'a'), MakeFourCC('b', 'x', 'm', 'l'), MakeFourCC('s', 'x', 'm', 'l'),
    MakeFourCC('d', 'b', 'm', 'd'),
    // music tools and tag editors
    MakeFourCC('a', 'c', 'i', 'd'), MakeFourCC('_', 'P', 'M', 'X'), MakeFourCC('i', 'd', '3', ' '),
    MakeFourCC('I', 'D', '3', ' '), MakeFourCC('P', 'E', 'A', 'K'),
};

constexpr std::uint64_t kHeaderBytes = 8;
constexpr std::size_t kBlockBytes = 64 * 1024;

// The first bytes a known identifier can start with: most bytes of audio fail this one look.
constexpr std::array<bool, 256> FirstBytes() {
  std::array<bool, 256> first{};
  for (const chunkio::FOURCC id : kKnownIds) first[id & 0xFFu] = true;
  return first;
}
constexpr std::array<bool, 256> kFirstBytes = FirstBytes();

// The window [first, end) read backwards a block at a time. Whether known chunks chain from a
// position to the end depends only on the chunk there and on where it leads, always further on;
// going backwards, that is already known. One pass over the window, with a bit per candidate
// and one block in memory, whatever the bytes.
class BackwardSearch {
 public:
  BackwardSearch(const chunkio::ByteSource& file, std::uint64_t first, std::uint64_t end)
      : file_(file), first_(first), end_(end), chains_((end - first) / 2 + 1, false),
        block_(std::make_unique_for_overwrite<std::uint8_t[]>(kBlockBytes + 2 * kHeaderBytes)) {}

  std::optional<std::uint64_t> Run() {
    std::optional<std::uint64_t> earliest;
    // Candidates are `first_` plus an even number; the last one leaves room for a header.
    std::uint64_t p = first_ + (end_ - kHeaderBytes - first_) / 2 * 2;
    for (;;) {
      if (!Holds(p) && !LoadBlockEndingAt(p)) return std::nullopt;
      if (ChainsFrom(p)) {
        chains_[(p - first_) / 2] = true;
        earliest = p;
      }
      if (p - first_ < 2) return earliest;
      p -= 2;
    }
  }

 private:
  bool Holds(std::uint64_t at) const { return at >= start_ && at + kHeaderBytes <= stop_; }

  // Reads the block whose last header starts at `at` (a few bytes more: the first block then
  // reaches the end of the file), keeping what it shares with the block before: every byte of
  // the window is read once. Tracks the zero bytes that end the file.
  bool LoadBlockEndingAt(std::uint64_t at) {
    const std::uint64_t stop = std::min(end_, at + 2 * kHeaderBytes);
    const std::uint64_t start =
        stop - first_ > kBlockBytes + 2 * kHeaderBytes ? stop - kBlockBytes - 2 * kHeaderBytes : first_;
    const std::uint64_t kept_from = stop_ > start_ && stop > start_ ? start_ : stop;
    if (kept_from < stop) std::memmove(block_.get() + (kept_from - start), block_.get(), stop - kept_from);
    const auto n = static_cast<std::size_t>(kept_from - start);
    start_ = start;
    stop_ = stop;
    if (file_.ReadAt(start_, {block_.get(), n}) != n) return false;
    for (std::uint64_t i = std::min(stop_, zeros_from_); zeros_open_ && i > start_; --i) {
      if (block_[i - 1 - start_] != 0 || end_ - (i - 1) > kMaxZeroTail) {
        zeros_open_ = false;
      } else {
        zeros_from_ = i - 1;
      }
    }
    return true;
  }

  bool ChainsFrom(std::uint64_t p) const {
    const std::uint8_t* header = block_.get() + (p - start_);
    if (!kFirstBytes[header[0]] || !IsKnownChunkId(chunkio::LoadLe32(header))) return false;
    const std::uint32_t size = chunkio::LoadLe32(header + 4);
    const std::uint64_t data_end = p + kHeaderBytes + size;
    if (data_end == end_) return true;  // the last chunk, without its pad byte
    if (data_end > end_) return false;
    const std::uint64_t next = chunkio::ChunkEnd(p + kHeaderBytes, size);
    // Only zero bytes behind it (they are final here: every byte from `next` on was read).
    if (next == end_ || next >= zeros_from_) return true;
    return end_ - next >= kHeaderBytes && chains_[(next - first_) / 2];
  }

  const chunkio::ByteSource& file_;
  const std::uint64_t first_;
  const std::uint64_t end_;
  std::vector<bool> chains_;  // for each candidate behind the one looked at: known chunks chain
  std::unique_ptr<std::uint8_t[]> block_;
  std::uint64_t start_ = 0;
  std::uint64_t stop_ = 0;
  std::uint64_t zeros_from_ = end_;  // the zero bytes that end the file start here
  bool zeros_open_ = true;                  // the run may still reach further back
};

}  // namespace

bool IsKnownChunkId(chunkio::FOURCC id) {
  // Most bytes of audio fail the first test at once.
  return chunkio::IsPrintableFourCC(id) && std::find(kKnownIds.begin(), kKnownIds.end(), id) != kKnownIds.end();
}

std::optional<std::uint64_t> FindKnownChunksAtEnd(const chunkio::ByteSource& file,
                                                  std::uint64_t data_offset) {
  const std::uint64_t end = file.Size();
  if (data_offset >= end || end - data_offset < kHeaderBytes) return std::nullopt;
  std::uint64_t first = end > kKnownChunksWindow ? end - kKnownChunksWindow : 0;
  if (first <= data_offset) {
    first = data_offset;
  } else if ((first - data_offset) % 2 != 0) {
    ++first;
  }
  if (end - first < kHeaderBytes) return std::nullopt;
  return BackwardSearch(file, first, end).Run();
}

}  // namespace header
