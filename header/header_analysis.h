#pragma once
// One analysis of the file, as both corrections (RIFF, and RF64/BW64) run it twice: the file
// size, the RIFF size, the data chunk's offset, the INFO list behind the audio and the data
// size go into the value labels, and what the correction must check before it writes the data
// size comes back.

#include <cstdint>

#include "header/correction_session.h"

namespace header {

// Where the RIFF (or RF64) size field lies: behind the form's identifier.
inline constexpr std::uint64_t kRiffSizeField = 4;

// What the two Hexa labels show: the 32-bit fields' bytes computed from the sizes, or
// 0xFFFFFFFF for an RF64/BW64 file, whose sizes live in ds64.
enum class SizeFields { kInHeader, kInDs64 };

// The part of the format record that tells how to count samples (RF64's sample count).
struct SampleFormat {
  bool countable = false;  // PCM or IEEE float, plain or extensible
  std::uint16_t block_align = 0;
};

struct Analysis {
  bool data_found = false;
  bool info_past_end = false;  // the INFO list found reaches past the end of the file
};

// Measures with `file_size`, the size the correction took when it opened the file: both size
// fields are computed from that one measurement, so they agree with each other and with the
// labels whatever the file does meanwhile (see CorrectionSession::RequireSize).
Analysis AnalyseHeader(CorrectionSession& session, std::uint64_t file_size, SizeFields fields);

// The format chunk's sample layout, found through the chunks as their sizes stand now: one
// behind the audio is reached only once the data size is right.
SampleFormat FindSampleFormat(CorrectionSession& session, std::uint64_t file_size);

// The checks before the data size is written: a data chunk was found, its INFO list is whole,
// the data size is not negative, and the file still has the size the sizes were computed from.
void CheckBeforeDataSize(CorrectionSession& session, const Analysis& analysis,
                         std::uint64_t file_size);

}  // namespace header
