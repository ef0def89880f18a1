#pragma once
// Whether the bytes behind a data chunk are chunks of their own: markers ("cue "), their names
// (LIST "adtl"), tags (LIST "INFO", "id3 "), XMP, peak levels and the like, which recorders and
// editors write behind the audio. A repair must leave such chunks outside the audio.

#include <cstdint>

#include "chunkio/byte_source.h"
#include "chunkio/chunk_reader.h"
#include "chunkio/fourcc.h"

namespace header {

// More chunks than any real file keeps behind its audio; a longer chain is not taken as one, so
// the look stays bounded whatever the bytes.
inline constexpr int kMaxChunksBehindData = 1024;

// True when whole chunks follow one another from `from` to `to` exactly: each 8-byte header lies
// before `to` and has a printable identifier, the next header starts right behind the chunk's
// data and its pad byte, and the last chunk's data ends at `to` (its pad byte may be missing).
// At least one chunk and at most `max_chunks`. `header_at(at)` gives the 8 header bytes at `at`,
// or nullptr when they cannot be read.
template <typename HeaderAt>
bool ChunksChainTo(std::uint64_t from, std::uint64_t to, int max_chunks, HeaderAt header_at) {
  constexpr std::uint64_t kHeaderBytes = 8;
  std::uint64_t at = from;
  for (int chunks = 1; chunks <= max_chunks; ++chunks) {
    if (at >= to || to - at < kHeaderBytes) return false;
    const std::uint8_t* header = header_at(at);
    if (!header || !chunkio::IsPrintableFourCC(chunkio::LoadLe32(header))) return false;
    const std::uint32_t size = chunkio::LoadLe32(header + 4);
    const std::uint64_t data_end = at + kHeaderBytes + size;
    if (data_end > to) return false;
    const std::uint64_t next = chunkio::ChunkEnd(at + kHeaderBytes, size);
    if (data_end == to || next == to) return true;
    at = next;
  }
  return false;
}

// Zero bytes that end a file behind its chunks: writers that pad a file to a block size leave
// them. At most this many are taken as padding; a longer run of zeros may be silence.
inline constexpr std::uint64_t kMaxZeroTail = 64 * 1024;

// True when the bytes from `from` to the end of `file` are nothing, or whole chunks following
// one another exactly (each 8-byte header wholly in the file with a printable identifier, the
// next header right behind the chunk's data and its pad byte, the last chunk's pad byte may be
// missing, at most kMaxChunksBehindData of them), either of them possibly followed by at most
// kMaxZeroTail zero bytes up to the end of the file.
bool OnlyChunksBehind(const chunkio::ByteSource& file, std::uint64_t from);

// True when the bytes from `from` to the end of `file` are all zero and at most kMaxZeroTail.
bool IsZeroTail(const chunkio::ByteSource& file, std::uint64_t from);

}  // namespace header
