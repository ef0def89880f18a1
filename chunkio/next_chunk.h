#pragma once
// Where one chunk ends and the next begins: the one rule every walk along a chain of chunks
// follows, the chunk reader's searches and the header tools' looks behind the audio alike.
//
// Chunks occupy an even number of bytes, so the header behind an odd chunk lies behind its pad
// byte. Some writers leave the pad byte out; readers that then look right behind the data find
// the chunks such a writer meant. The padded place is tried first.

#include <cstdint>

#include "chunkio/fourcc.h"

namespace chunkio {

inline constexpr std::uint64_t kChunkHeaderBytes = 8;

// Whether the 8 header bytes `header`, found at `at`, start a chunk that lies whole before
// `limit`: a printable identifier and data that end by `limit`.
inline bool IsWholeChunkHeader(const std::uint8_t* header, std::uint64_t at, std::uint64_t limit) {
  if (!header || at > limit || limit - at < kChunkHeaderBytes) return false;
  return IsPrintableFourCC(LoadLe32(header)) && LoadLe32(header + 4) <= limit - at - kChunkHeaderBytes;
}

// The place of the chunk behind the one whose `size` data bytes start at `data_offset`.
// `chain_goes_on(place)` tells whether a chain can go on at a place; the walk asks it only for
// an odd chunk, and only where the padded place fails it does the unpadded one count.
template <typename ChainGoesOn>
constexpr std::uint64_t NextChunkAt(std::uint64_t data_offset, std::uint64_t size,
                                    ChainGoesOn chain_goes_on) {
  if (size >= UINT64_MAX - data_offset) return UINT64_MAX;  // no file reaches there
  const std::uint64_t unpadded = data_offset + size;
  if (size % 2 == 0) return unpadded;
  const std::uint64_t padded = unpadded + 1;
  if (chain_goes_on(padded) || !chain_goes_on(unpadded)) return padded;
  return unpadded;
}

}  // namespace chunkio
