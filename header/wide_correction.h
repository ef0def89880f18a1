#pragma once
// The correction of RF64 and BW64 files, whose sizes past 4 GiB live in the ds64 chunk right
// behind "WAVE", and the promotion of a RIFF file past 4 GiB into RF64 where a JUNK chunk kept
// the room for ds64.

#include <cstdint>

#include "header/correction_session.h"

namespace header {

// ds64's riffSize becomes the file size less 8, its dataSize the size the audio takes (the same
// rules as a RIFF file's data size), its sampleCount dataSize / nBlockAlign for PCM and IEEE
// float audio (left alone for other formats); both 32-bit size fields become 0xFFFFFFFF.
// The value labels show the 64-bit sizes; the two Hexa labels the 32-bit fields' bytes.
void CorrectWideFile(CorrectionSession& session, std::uint64_t file_size);

// Proves the JUNK chain: the first chunk behind "WAVE" is "JUNK" with at least the 28 data
// bytes of ds64's fields, and the chunks behind it, where its size leads, hold the format and
// the data chunk, so zeroing its data for ds64 reaches neither; and no chunk inside its data
// ends where its size leads (a chunk its size came to cover would be zeroed).
bool JunkChainLeavesRoomForDs64(CorrectionSession& session, std::uint64_t file_size);

// "RIFF" becomes "RF64", "JUNK" becomes "ds64" (its size field kept, its data zeroed: no table),
// then the file is corrected as an RF64 file. Only header bytes are written.
void PromoteToRf64(CorrectionSession& session, std::uint64_t file_size);

}  // namespace header
