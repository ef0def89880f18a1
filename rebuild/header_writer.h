#pragma once
// Writes a planned header without losing a byte: into the bytes in front of the audio where
// they are enough (in place), else into a block inserted at the file's start where the file
// system can insert one, else into a new file that takes a copy of the audio; and takes an in-
// place rebuild back. Every in-place rebuild first leaves an undo file beside the recording,
// synced before the header is written. A file that changes size meanwhile is refused.

#include <cstdint>
#include <optional>
#include <string>

#include "rebuild/rebuild_plan.h"

namespace rebuild {

enum class Way { kInPlace, kInsertedBlock, kNewFile };

struct WriteRequest {
  std::string path;
  std::optional<std::string> output;  // --output NEW: always a new file
  bool dry_run = false;
};

struct Written {
  Way way = Way::kInPlace;
  std::string path;              // the file that holds the rebuilt header
  std::uint64_t data_offset = 0;  // in that file
  std::uint64_t data_size = 0;
  std::uint64_t riff_size = 0;
  std::uint64_t inserted = 0;    // bytes inserted at the start
  std::string undo_path;         // for an in-place rebuild
  std::string why_new_file;      // for a new file the user did not ask for: why
};

struct WriteOutcome {
  std::optional<Written> written;  // done, or with a dry run what would be
  std::string refusal;             // nothing written: why and what to give
  std::string error;               // an I/O error, in the program's words
};

WriteOutcome WriteRebuild(const Plan& plan, const WriteRequest& request);

// The new file a rebuild writes when the user named none: "take.raw" gives "take.rebuilt.wav".
std::string RebuiltFileName(const std::string& path);

struct UndoOutcome {
  bool undone = false;
  std::string refusal;
  std::string error;
};

// Puts back the bytes the rebuild of `path` replaced, removes the block it inserted and its
// undo file; refuses when the file is no longer as the rebuild left it.
UndoOutcome UndoRebuild(const std::string& path);

}  // namespace rebuild
