#pragma once
// What one file's run of a subcommand found, in numbers and words, for the text and the JSON
// writers alike. Each subcommand fills the part that is its own.

#include <cstdint>
#include <optional>
#include <string>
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

struct FileResult {
  Status status = Status::kOk;
  std::string error;               // the message after "wavheader: FILE: "; only with kError
  std::vector<std::string> lines;  // header, format and fix: the lines as the window words them
  // check and fix. With kError: the fields written (or, in a dry run, that would be) before the
  // correction declined the file, when there were any.
  std::optional<SizeReport> sizes;
  std::optional<header::HeaderListing> header;          // header
  std::optional<header::WaveFormatListing> wave_format;  // format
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
