#pragma once
// What survives of a wave header in the file itself, for a rebuild that has lost the header's
// start: a whole format chunk wherever it lies, the data chunk's header, and the stream the
// broadcast extension's coding history or the iXML text states. Only the file's first 64 KiB
// are looked at, in one read: recorders write all of these in front of the audio.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "chunkio/byte_source.h"
#include "rebuild/stream_format.h"

namespace rebuild {

// How much of the file's start the look reads.
inline constexpr std::uint64_t kSurvivorWindow = 64 * 1024;

// The most bytes a format chunk taken whole may hold: far more than the largest extension a
// recorder writes (an extensible record has 40).
inline constexpr std::uint32_t kMostFormatRecordBytes = 1024;

// A stream as far as a text states it: any of its parts may be missing.
struct PartialFormat {
  std::optional<Encoding> encoding;
  std::optional<std::uint32_t> rate;
  std::optional<std::uint16_t> channels;

  bool Empty() const { return !encoding && !rate && !channels; }
  bool operator==(const PartialFormat&) const = default;
};

// A whole format chunk whose record ReadFormatRecord accepts.
struct SurvivingFormat {
  std::vector<std::uint8_t> record;  // the chunk's data, whole (an extensible record's too)
  std::uint64_t chunk_offset = 0;    // where its header starts
  StreamFormat format;
};

// A data chunk's header.
struct SurvivingData {
  std::uint64_t header_offset = 0;
  std::uint64_t audio_offset = 0;  // behind the header: where the audio starts
  std::uint32_t stated_size = 0;   // as the size field holds it (0 and 0xFFFFFFFF included)
};

struct Survivors {
  std::optional<SurvivingFormat> fmt;
  // Without a readable one: the format tag of a whole format chunk whose samples this program
  // writes no header for (compressed, or unknown).
  std::optional<std::uint16_t> unreadable_format_tag;
  std::optional<SurvivingData> data;
  PartialFormat bext;  // from the coding history's latest step
  PartialFormat ixml;
};

Survivors FindSurvivors(const chunkio::ByteSource& file);

// The stream a coding history's latest step (its last line with an F= field) states: A=PCM
// with W=8/16/24 gives u8/s16/s24 (32 bits may be float or integer: left open), F= the rate,
// M=mono one channel and stereo, dual-mono or joint-stereo two. A field that is missing or not understood is left out.
PartialFormat ReadCodingHistory(std::string_view history);

// The stream an iXML text states: SPEED's FILE_SAMPLE_RATE and AUDIO_BIT_DEPTH, TRACK_LIST's
// TRACK_COUNT; what they leave out is taken from the coding history its BEXT copy holds.
PartialFormat ReadIxml(std::string_view xml);

}  // namespace rebuild
