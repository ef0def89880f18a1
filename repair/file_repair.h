#pragma once
// One file checked or repaired, as every caller gets it: the command-line tool, the library's C
// interface, and through it the Python module. The correction itself is the header tools'; here
// it gets what a repair at each launch of a recorder needs around it: a file still being
// recorded is left alone, two repairers never work on one file at once, the file's modification
// time may be kept, and the repair is on disk before it is reported.

#include <cstdint>
#include <string>
#include <vector>

#include "header/correction.h"
#include "platform/file.h"

namespace repair {

enum class Status {
  kOk,           // nothing to change
  kNeedsRepair,  // check, or a dry run: a size field differs from what fix writes
  kRepaired,     // a size field was changed
  kRefused,      // the correction declines the file (not a wave file, no data chunk...)
  kError,        // the file could not be read or written
  kSkipped,      // the policy left the file alone; see Skip
};

enum class Skip {
  kNone,
  kTooRecent,       // changed less than min_age seconds ago
  kOpenForWriting,  // another program holds it open for writing
  kLocked,          // another repairer holds its lock
};

// A wave file's sizes as its header states them, or as the correction writes them.
struct Sizes {
  std::uint64_t file_size = 0;
  std::uint64_t riff_size = 0;  // an RF64 file's from its ds64 chunk
  std::uint64_t data_offset = 0;
  std::uint64_t data_size = 0;
  std::uint64_t info_size = 0;  // a trailing INFO list's, 0 without one
  bool operator==(const Sizes&) const = default;
};

struct FixOptions {
  bool dry_run = false;     // nothing is written; the outcome says what would be
  bool keep_mtime = false;  // the file's modification time is set back after the writes
  // A file changed less than this many seconds ago is skipped (kTooRecent); 0 takes every file.
  double min_age_seconds = 0;
  // A file another program holds open for writing is skipped (kOpenForWriting).
  bool skip_open_for_writing = false;
  // The writes are on disk before Fix returns. Without, `written` holds the file open for the
  // caller to sync (the command-line tool syncs a whole run at its end).
  bool sync = true;
};

struct Outcome {
  Status status = Status::kOk;
  Skip skip = Skip::kNone;
  std::string message;  // kRefused, kError and kSkipped: why, in words (UTF-8)
  // The sizes the file held, and those the correction writes or, in a dry run, would write.
  // Both are the file's own when nothing changes; what a refusal left unmeasured is 0.
  Sizes before, after;
  // Each field settled, in the order of the writes, also those that kept their value; a
  // correction that stopped part way lists the fields it wrote before.
  std::vector<header::FieldChange> fields;
  // fix: the value labels after the correction, "FileSize: 1234" and so on, as the window shows.
  std::vector<std::string> captions;
  // With FixOptions::sync false: the file written, still open; else closed.
  platform::File written;
};

// What fix would change; never writes, locks or skips.
Outcome Check(const std::string& path);

// Repairs the size fields of the file `path` names, under `options`' policy. Unless it is a dry
// run, the file's advisory lock is held while it is repaired, and a file whose lock another
// repairer holds is skipped.
Outcome Fix(const std::string& path, const FixOptions& options = {});

}  // namespace repair
