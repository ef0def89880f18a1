#pragma once
// "Corriger un fichier": rewrites a wave file's size fields in place. The RIFF size becomes the
// file size less 8. The data size stays as stated when whole chunks (markers, tags...) fill the
// file behind the data; otherwise the audio runs up to the INFO list behind it, or to the end of
// the file. Every number goes through the view's value labels: the analysis writes captions and
// the writes parse them back.
//
// RF64 and BW64 files get the same sizes in their ds64 chunk, with the sample count, and
// 0xFFFFFFFF in their 32-bit size fields. A RIFF file past 4 GiB whose first chunk is a JUNK
// chunk with room for ds64 is turned into RF64 in place.

#include <cstdint>
#include <string>
#include <vector>

#include "header/header_view.h"
#include "platform/file.h"

namespace header {

enum class CorrectionMode {
  kWrite,          // the command itself: the repair is on disk before it returns
  kWriteUnsynced,  // the same writes; the caller makes them durable (one sync per file system)
  kDryRun,         // the same steps on a read-only file; the writes are only seen by later reads
};

// The largest file whose RIFF size (file size less 8) a 32-bit size field can hold.
inline constexpr std::uint64_t kMaxWaveFileSize = 0xFFFF'FFFFull + 8;

// How a size field's bytes read: a 32-bit or a 64-bit size, or a four-character identifier.
enum class FieldKind { kSize32, kSize64, kIdentifier };

// One field a correction settles, with what it held before and what it holds after. A field
// whose value does not change is not written.
struct FieldChange {
  std::string field;  // "RIFF size", "data size", "sample count", "form", "first chunk"...
  FieldKind kind = FieldKind::kSize32;
  std::uint64_t before = 0;  // an identifier's code, its first character in the lowest byte
  std::uint64_t after = 0;
  bool Changed() const { return before != after; }
  bool operator==(const FieldChange&) const = default;
};

// A field's value in words: a size in decimal, an identifier as its four characters.
std::string FieldValueText(FieldKind kind, std::uint64_t value);

// Runs the correction on the view's file. A file it declines (not RIFF, not WAVE, too short or
// too large, no data chunk, a negative data size, replaced meanwhile) gets the error dialog and
// false. I/O and conversion errors are raised for the caller's default error box. Returns true
// when every size field holds its value. A field that already holds it is not written, and a
// file with nothing to change is neither written nor synced: it keeps its times. `changes`,
// when given, receives each field settled, in the order of the writes, also those that kept
// their value. With kWriteUnsynced, `written`, when given, receives the file as it was opened
// for writing, still open, when something was written, however the correction ended: the caller
// syncs that file, not the path, and closes it.
bool CorrectFile(HeaderView& view, CorrectionMode mode = CorrectionMode::kWrite,
                 std::vector<FieldChange>* changes = nullptr, platform::File* written = nullptr);

}  // namespace header
