#pragma once
// Whether the bytes behind a data chunk are chunks of their own: markers ("cue "), their names
// (LIST "adtl"), tags (LIST "INFO", "id3 "), XMP, peak levels and the like, which recorders and
// editors write behind the audio. A repair must leave such chunks outside the audio.

#include <cstdint>

#include "chunkio/byte_source.h"

namespace header {

// More chunks than any real file keeps behind its audio; a longer chain is not taken as one, so
// the look stays bounded whatever the bytes.
inline constexpr int kMaxChunksBehindData = 1024;

// True when from `from` to the end of `file` whole chunks follow one another exactly: each
// 8-byte header lies wholly in the file and has a printable identifier, the next header starts
// right behind the chunk's data and its pad byte, and the last chunk ends at the end of the
// file (its pad byte may be missing). At least one and at most kMaxChunksBehindData chunks.
bool ChunksFillToEnd(const chunkio::ByteSource& file, std::uint64_t from);

}  // namespace header
