#include "header/known_chunks.h"

#include <algorithm>
#include <array>
#include <memory>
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

// The window [start, end) of the file in memory, and the chain search over it.
class ChainSearch {
 public:
  ChainSearch(std::uint64_t start, std::uint64_t end)
      : start_(start),
        end_(end),
        bytes_(std::make_unique_for_overwrite<std::uint8_t[]>(end - start)),
        failed_(end - start, false) {}

  bool Load(const chunkio::ByteSource& file) {
    const auto n = static_cast<std::size_t>(end_ - start_);
    if (file.ReadAt(start_, {bytes_.get(), n}) != n) return false;
    zeros_from_ = end_;
    while (zeros_from_ > start_ && end_ - zeros_from_ < kMaxZeroTail && At(zeros_from_ - 1)[0] == 0)
      --zeros_from_;
    return true;
  }

  bool StartsKnownChunk(std::uint64_t at) const {
    return end_ - at >= kHeaderBytes && IsKnownChunkId(chunkio::LoadLe32(At(at)));
  }

  // Whether known chunks chain from `from` to the end. A walk from any position always takes
  // the same path, so every position on a failed walk fails too: marked, no position is walked
  // twice and the whole search stays linear in the window.
  bool ChainsToEnd(std::uint64_t from) {
    path_.clear();
    for (std::uint64_t at = from;;) {
      if (at != from && (at == end_ || at >= zeros_from_)) return true;
      if (failed_[at - start_] || !StartsKnownChunk(at)) break;
      path_.push_back(at);
      const std::uint32_t size = chunkio::LoadLe32(At(at) + 4);
      const std::uint64_t data_end = at + kHeaderBytes + size;
      if (data_end == end_) return true;  // the last chunk, without its pad byte
      if (data_end > end_) break;
      at = chunkio::ChunkEnd(at + kHeaderBytes, size);
    }
    for (const std::uint64_t at : path_) failed_[at - start_] = true;
    return false;
  }

 private:
  const std::uint8_t* At(std::uint64_t at) const { return bytes_.get() + (at - start_); }

  const std::uint64_t start_;
  const std::uint64_t end_;
  std::unique_ptr<std::uint8_t[]> bytes_;
  std::vector<bool> failed_;
  std::vector<std::uint64_t> path_;
  std::uint64_t zeros_from_ = 0;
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
  ChainSearch search(first, end);
  if (!search.Load(file)) return std::nullopt;
  for (std::uint64_t p = first; end - p >= kHeaderBytes; p += 2) {
    if (search.StartsKnownChunk(p) && search.ChainsToEnd(p)) return p;
  }
  return std::nullopt;
}

}  // namespace header
