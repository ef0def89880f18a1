#pragma once
// Chunks that recorders, editors and broadcast tools write behind the audio, found when the
// data chunk's size field no longer leads to them (0, stale or too big after a cut-off
// recording). Only registered identifiers count here: where the size field cannot be trusted,
// an identifier that merely looks like text could be audio.

#include <cstdint>
#include <optional>

#include "chunkio/byte_source.h"
#include "chunkio/fourcc.h"

namespace header {

// Chunks behind the audio are a few KiB (markers, tags, peak levels); the search never looks
// further back than this from the end of the file.
inline constexpr std::uint64_t kKnownChunksWindow = 1024 * 1024;

// An identifier of a chunk that wave files keep at the top level besides "data": the format,
// lists, markers, sampler and instrument data, tags, broadcast metadata, peak levels, fillers.
// "ds64" is not one: it belongs in front of the audio.
bool IsKnownChunkId(chunkio::FOURCC id);

// The first position p such that whole chunks with known identifiers follow one another from p
// to the end of `file` (the last pad byte may be missing; at most kMaxZeroTail zero bytes may
// follow them), where p lies in the file's last kKnownChunksWindow bytes, p >= data_offset and
// p - data_offset is even (chunks occupy an even number of bytes). Reads at most
// kKnownChunksWindow bytes, once, backwards in blocks, and does work proportional to them
// whatever they hold.
std::optional<std::uint64_t> FindKnownChunksAtEnd(const chunkio::ByteSource& file,
                                                  std::uint64_t data_offset);

}  // namespace header
