#pragma once
// "Corriger un fichier": rewrites a wave file's two size fields in place, the RIFF size as the
// file size less 8, the data size as the file size less the data offset less the whole size of
// an INFO list behind the data. Every number goes through the view's value labels: the analysis
// writes captions and the writes parse them back.

#include "header/header_view.h"

namespace header {

enum class CorrectionMode {
  kWrite,   // the command itself
  kDryRun,  // the same steps on a read-only file; the writes are only seen by later reads
};

// The largest file whose RIFF size (file size less 8) a 32-bit size field can hold.
inline constexpr std::uint64_t kMaxWaveFileSize = 0xFFFF'FFFFull + 8;

// Runs the correction on the view's file. A file it declines (not RIFF, not WAVE, too short or
// too large, no data chunk, a negative data size, replaced meanwhile) gets the error dialog and
// false. I/O and conversion errors are raised for the caller's default error box. Returns true
// when both size fields were written.
bool CorrectFile(HeaderView& view, CorrectionMode mode = CorrectionMode::kWrite);

}  // namespace header
