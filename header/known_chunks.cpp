#include "header/known_chunks.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "chunkio/chunk_reader.h"
#include "chunkio/next_chunk.h"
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
    // field recorders: GUANO metadata ("guan", as the GUANO 1.0 format document embeds it in WAV),
    // which bat and wildlife recorders append behind the audio
    MakeFourCC('g', 'u', 'a', 'n'),
};

constexpr std::uint64_t kHeaderBytes = chunkio::kChunkHeaderBytes;

// The first bytes a known identifier can start with: most bytes of audio fail this one look.
constexpr std::array<bool, 256> FirstBytes() {
  std::array<bool, 256> first{};
  for (const chunkio::FOURCC id : kKnownIds) first[id & 0xFFu] = true;
  return first;
}
constexpr std::array<bool, 256> kFirstBytes = FirstBytes();

// The stretch [first, zeros) read backwards, where `zeros` starts the bytes that are never
// audio. Whether known chunks chain from a place to those bytes depends only on the chunk there
// and on where it leads, always further on; going backwards, that is already known. One pass,
// with a bit per place (a writer that left a pad byte out puts the next chunk at an odd place)
// and one block in memory, whatever the bytes.
class BackwardSearch {
 public:
  BackwardSearch(chunkio::BlockReader& blocks, FileEnd& end, std::uint64_t first)
      : blocks_(blocks), end_(end), first_(first), zeros_(end.ZerosAt()), chains_(zeros_ - first, false) {}

  // The earliest place an even distance from `data_offset` that chains.
  std::optional<std::uint64_t> Run(std::uint64_t data_offset) {
    std::optional<std::uint64_t> earliest;
    chunkio::BackwardCursor headers(blocks_, kHeaderBytes, first_);
    for (std::uint64_t p = zeros_; p-- > first_;) {
      if (end_.Size() - p < kHeaderBytes) continue;
      const std::uint8_t* header = headers.At(p);
      if (!header) return std::nullopt;
      if (!kFirstBytes[header[0]] || !ChainsFrom(p, header)) continue;
      chains_[p - first_] = true;
      if ((p - data_offset) % 2 == 0) earliest = p;
    }
    return earliest;
  }

 private:
  // A chain can go on at `at`: the never-audio bytes start there, or chained chunks do.
  bool GoesOn(std::uint64_t at) const {
    return end_.IsNeverAudioStart(at) || (at >= first_ && at < zeros_ && chains_[at - first_]);
  }

  bool ChainsFrom(std::uint64_t p, const std::uint8_t* header) const {
    if (!kFirstBytes[header[0]] || !IsKnownChunkId(chunkio::LoadLe32(header))) return false;
    const std::uint32_t size = chunkio::LoadLe32(header + 4);
    if (size > end_.Size() - p - kHeaderBytes) return false;  // not whole
    // The last chunk's pad byte may be missing at the end of the file: the place right behind
    // its data is the end then.
    return GoesOn(chunkio::NextChunkAt(p + kHeaderBytes, size, [this](std::uint64_t at) { return GoesOn(at); }));
  }

  chunkio::BlockReader& blocks_;
  FileEnd& end_;
  const std::uint64_t first_;
  const std::uint64_t zeros_;
  std::vector<bool> chains_;  // for each place behind the one looked at: known chunks chain
};

}  // namespace

bool IsKnownChunkId(chunkio::FOURCC id) {
  // Most bytes of audio fail the first test at once.
  return chunkio::IsPrintableFourCC(id) && std::find(kKnownIds.begin(), kKnownIds.end(), id) != kKnownIds.end();
}

std::optional<std::uint64_t> FindKnownChunksAtEnd(chunkio::BlockReader& blocks, FileEnd& end,
                                                  std::uint64_t data_offset) {
  const std::uint64_t zeros = end.ZerosAt();
  // A chunk's header may reach into the zeros (a size field of 0): only its identifier, never
  // zero, lies in front of them.
  if (zeros <= data_offset) return std::nullopt;
  const std::uint64_t first = zeros - data_offset > kLastMiB ? zeros - kLastMiB : data_offset;
  return BackwardSearch(blocks, end, first).Run(data_offset);
}

}  // namespace header
