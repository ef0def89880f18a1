#pragma once
// The header a rebuild writes in front of the audio: "RIFF", its size, "WAVE", the "fmt "
// chunk, a "JUNK" chunk over whatever lies between it and the audio (its data keeps those
// bytes as they are), and the "data" chunk's header, right in front of the audio.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "chunkio/byte_source.h"

namespace rebuild {

// The fewest bytes a header with this format record takes: no JUNK chunk.
std::uint64_t SmallestHeader(std::size_t record_size);

// Whether a header fits exactly into `audio_offset` bytes: the smallest header, or one with a
// JUNK chunk, which takes at least its own 8 bytes. Chunks lie at even offsets, so the audio of
// a header with more than the smallest must start at an even offset too.
bool HeaderFits(std::size_t record_size, std::uint64_t audio_offset);

// The header for audio at `present.size()`, where `present` holds the bytes there now; nullopt
// when it does not fit. Where those bytes from byte 12 on are still whole chunks that end at the
// data header, a format chunk with `record` among them (a header that lost only its first
// bytes), the chunks stay as they are, metadata included: only the RIFF header's 12 bytes and
// the data size are written.
std::optional<std::vector<std::uint8_t>> HeaderBytes(std::span<const std::uint8_t> record,
                                                     std::span<const std::uint8_t> present,
                                                     std::uint32_t riff_size, std::uint32_t data_size);

// What the data size rules make of the file's audio from `audio_start` on, with a header of
// `record` in front of it: where the audio ends (chunks behind it stay chunks), and so the data
// size to state. The audio is measured as that of a recording cut off before its sizes were
// written, whichever way the header then comes in front of it.
std::uint64_t MeasureRebuiltAudio(const chunkio::ByteSource& file, std::span<const std::uint8_t> record,
                                  std::uint64_t audio_start);

}  // namespace rebuild
