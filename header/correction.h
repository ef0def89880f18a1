#pragma once
// "Corriger un fichier": rewrites a wave file's two size fields in place. The RIFF size becomes
// the file size less 8. The data size stays as stated when whole chunks (markers, tags...) fill
// the file behind the data; otherwise the audio runs up to the INFO list behind it, or to the
// end of the file. Every number goes through the view's value labels: the analysis writes
// captions and the writes parse them back.

#include "header/header_view.h"

namespace header {

enum class CorrectionMode {
  kWrite,          // the command itself: the repair is on disk before it returns
  kWriteUnsynced,  // the same writes; the caller makes them durable (one sync per file system)
  kDryRun,         // the same steps on a read-only file; the writes are only seen by later reads
};

// The largest file whose RIFF size (file size less 8) a 32-bit size field can hold.
inline constexpr std::uint64_t kMaxWaveFileSize = 0xFFFF'FFFFull + 8;

// Runs the correction on the view's file. A file it declines (not RIFF, not WAVE, too short or
// too large, no data chunk, a negative data size, replaced meanwhile) gets the error dialog and
// false. I/O and conversion errors are raised for the caller's default error box. Returns true
// when both size fields were written.
bool CorrectFile(HeaderView& view, CorrectionMode mode = CorrectionMode::kWrite);

}  // namespace header
