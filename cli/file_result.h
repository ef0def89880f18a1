#pragma once
// What one file's run of a subcommand found, in numbers and words, for the text and the JSON
// writers alike. Each subcommand fills the part that is its own.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "header/correction.h"
#include "header/listings.h"
#include "platform/file.h"

namespace cli {

enum class Status {
  kOk,           // listed, healthy, or repaired with nothing to change
  kNeedsRepair,  // check: a size field differs from what fix would write
  kRepaired,     // fix: a size field was changed
  kWouldRepair,  // fix --dry-run: a size field would be changed
  kSkipped,      // fix --min-age: left alone, the message says why (it may still be recording)
  kError,        // the message says why
};

// check and fix: the values the correction computed, and each field it writes (or would write)
// with what the file held before, in the order of the writes. A kind of file with more fields
// (RF64's sample count, its form) brings more entries, not more types.
struct SizeReport {
  std::uint64_t file_size = 0;
  std::uint64_t data_offset = 0;
  std::uint64_t info_size = 0;
  std::vector<header::FieldChange> fields;

  bool AnyChanged() const {
    for (const header::FieldChange& field : fields)
      if (field.Changed()) return true;
    return false;
  }
};

// rebuild: what was written (or would be) and where each answer came from.
struct RebuildReport {
  bool undo = false;  // rebuild --undo: nothing else is set
  std::string format;  // "s16:48000:2"
  std::string encoding;
  std::uint32_t rate = 0;
  std::uint16_t channels = 0;
  std::string way;     // "in place", "in place, a block inserted at the start", "a new file"
  std::string target;  // the file that holds the header
  std::uint64_t data_offset = 0;
  std::uint64_t data_size = 0;
  std::uint64_t riff_size = 0;
  std::vector<std::pair<std::string, std::string>> sources;  // answer, its source
  std::vector<std::string> notes;
  std::string undo_file;
  struct Ranked {
    std::string encoding;
    std::uint16_t channels;
    std::uint32_t shift;
    double score;
  };
  std::vector<Ranked> ranking;  // the detector's, in a dry run
};

struct FileResult {
  Status status = Status::kOk;
  std::string error;  // kError: the message after "wavheader: FILE: "; kSkipped: why
  std::vector<std::string> lines;  // header, format and fix: the lines as the window words them
  // check and fix. With kError: the fields written (or, in a dry run, that would be) before the
  // correction declined the file, when there were any.
  std::optional<SizeReport> sizes;
  std::optional<header::HeaderListing> header;          // header
  std::optional<header::WaveFormatListing> wave_format;  // format
  std::optional<RebuildReport> rebuild;                  // rebuild
  // fix: the file as it was opened for writing, still open, so that the run syncs the file that
  // was written even when its name is given to another file meanwhile.
  platform::File written;
};

inline FileResult ErrorResult(std::string message) {
  FileResult result;
  result.status = Status::kError;
  result.error = std::move(message);
  return result;
}

}  // namespace cli
