#pragma once
// Chunks that recorders, editors and broadcast tools write behind the audio, found when the
// data chunk's size field no longer leads to them (0, stale or too big after a cut-off
// recording). Only registered identifiers count here: where the size field cannot be trusted,
// an identifier that merely looks like text could be audio.

#include <cstdint>
#include <optional>

#include "chunkio/block_reader.h"
#include "chunkio/fourcc.h"
#include "header/chunk_chain.h"

namespace header {

// An identifier of a chunk that wave files keep at the top level besides "data": the format,
// lists, markers, sampler and instrument data, tags, broadcast metadata, peak levels, fillers.
// "ds64" is not one: it belongs in front of the audio.
bool IsKnownChunkId(chunkio::FOURCC id);

// The first position p from which whole chunks with known identifiers follow one another up to
// bytes that are never audio (`end`), where p lies within kLastMiB in front of those bytes,
// p >= data_offset and p - data_offset is even (chunks occupy an even number of bytes). Reads
// that stretch once, backwards in blocks, and does work proportional to it whatever it holds.
std::optional<std::uint64_t> FindKnownChunksAtEnd(chunkio::BlockReader& blocks, FileEnd& end,
                                                  std::uint64_t data_offset);

}  // namespace header
