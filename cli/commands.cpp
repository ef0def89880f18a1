#include "cli/commands.h"

#include <exception>
#include <utility>

#include "cli/rebuild_command.h"
#include "header/errors.h"
#include "header/listings.h"
#include "header/wave_file.h"
#include "repair/file_repair.h"

namespace cli {
namespace {

// What the window's default error box would show for an error that left a command.
FileResult Failure(const std::exception& error) { return ErrorResult(header::ErrorBoxText(error.what())); }

// The sizes a correction left, with the fields it wrote.
SizeReport Sizes(const repair::Outcome& outcome) {
  SizeReport sizes;
  sizes.file_size = outcome.after.file_size;
  sizes.data_offset = outcome.after.data_offset;
  sizes.info_size = outcome.after.info_size;
  sizes.fields = outcome.fields;
  return sizes;
}

// check and fix from what the repair found. A correction that stopped part way still says which
// fields it wrote before (a RIFF size, when the data size could not be), or in a dry run would
// have written.
FileResult FromOutcome(repair::Outcome outcome, bool dry_run) {
  FileResult result;
  switch (outcome.status) {
    case repair::Status::kRefused:
    case repair::Status::kError:
      result = ErrorResult(outcome.message);
      if (!outcome.fields.empty()) result.sizes = Sizes(outcome);
      break;
    case repair::Status::kSkipped:
      result.status = Status::kSkipped;
      result.error = outcome.message;
      break;
    default:
      result.lines = std::move(outcome.captions);
      result.sizes = Sizes(outcome);
      if (outcome.status == repair::Status::kNeedsRepair) result.status = dry_run ? Status::kWouldRepair : Status::kNeedsRepair;
      if (outcome.status == repair::Status::kRepaired) result.status = Status::kRepaired;
  }
  result.written = std::move(outcome.written);
  return result;
}

}  // namespace

FileResult ListFile(const std::string& path, header::LineList list) {
  try {
    // The listings stay silent about a file they cannot open; here that is an error, reported
    // with the correction's texts. Read-only, as the listings themselves.
    header::WaveFile(path, header::WaveFile::Mode::kReadOnly).Close();
    FileResult result;
    if (list == header::LineList::kHeader) {
      result.header = header::ReadHeaderListing(path);
      result.lines = header::HeaderLines(*result.header);
    } else {
      result.wave_format = header::ReadWaveFormatListing(path);
      result.lines = header::WaveFormatLines(*result.wave_format);
    }
    return result;
  } catch (const std::exception& error) {
    return Failure(error);
  }
}

FileResult FixFile(const std::string& path, const FixPolicy& policy, bool dry_run) {
  repair::FixOptions options;
  options.dry_run = dry_run;
  options.keep_mtime = policy.keep_mtime;
  // A repair at launch: a file still being recorded is left alone.
  if (policy.min_age_seconds) {
    options.min_age_seconds = *policy.min_age_seconds;
    options.skip_open_for_writing = true;
  }
  // The run syncs its repairs at its end, their data only; a time set back is synced with its
  // file at once.
  options.sync = policy.keep_mtime;
  return FromOutcome(repair::Fix(path, options), dry_run);
}

FileResult CheckFile(const std::string& path) {
  FileResult result = FromOutcome(repair::Check(path), false);
  // A header that is gone may be rebuilt: the user is told how.
  if (result.status == Status::kError && result.error == header::refusal::kNotRiff) {
    if (const std::string hint = RebuildHint(path); !hint.empty()) result.error += " Hint: " + hint;
  }
  return result;
}

}  // namespace cli
