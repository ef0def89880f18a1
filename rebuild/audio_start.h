#pragma once
// Where the audio of a reading starts behind a damaged start: zero bytes, random or overwritten
// bytes (often whole 512-byte sectors), or what remains of a header (text and small numbers).
// Bytes that are no audio are never counted as audio: where the two cannot be told apart
// sample by sample, the start found errs into the audio, by a frame or a few.

#include <cstdint>
#include <vector>

#include "chunkio/byte_source.h"
#include "rebuild/audio_windows.h"
#include "rebuild/reading_stats.h"

namespace rebuild {

// The first byte at or after `from` of the audio that `grid` and `channels` read, at the start
// of a frame. `zeros_end` is where the zero bytes from `from` on end; `audio` holds windows of
// the file that are audio of the reading, from which it learns what its samples look like.
std::uint64_t FindAudioStart(const chunkio::ByteSource& file, std::uint64_t from, std::uint64_t zeros_end,
                             SampleGrid grid, std::uint16_t channels, const std::vector<ByteWindow>& audio);

}  // namespace rebuild
