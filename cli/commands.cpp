#include "cli/commands.h"

#include <array>
#include <cstdint>
#include <exception>
#include <utility>

#include "cli/rebuild_command.h"
#include "header/captions.h"
#include "header/correction.h"
#include "header/errors.h"
#include "header/listings.h"
#include "header/wave_file.h"

namespace cli {
namespace {

using header::CorrectionMode;
using header::MemoryView;
using header::ValueLabel;
using header::WaveFile;

// What the window's default error box would show for an error that left a command.
FileResult Failure(const std::exception& error) { return ErrorResult(header::ErrorBoxText(error.what())); }

// The value labels in the order the window shows them, with its names.
constexpr std::array<std::pair<ValueLabel, const char*>, 7> kValueNames = {{
    {ValueLabel::kSize, "FileSize"},
    {ValueLabel::kRiff, "RIFF Size"},
    {ValueLabel::kRiffHex, "RIFF Hexa"},
    {ValueLabel::kOffsetData, "Offset DATA"},
    {ValueLabel::kData, "DATA Size"},
    {ValueLabel::kDataHex, "DATA Hexa"},
    {ValueLabel::kInfoChunk, "INFO CHUNK Size"},
}};

std::uint64_t Number(const MemoryView& view, ValueLabel label) {
  return static_cast<std::uint64_t>(header::ParseCaption(view.Caption(label)));
}

// The sizes a correction left in the labels, with the fields it wrote.
SizeReport Sizes(const MemoryView& view, std::vector<header::FieldChange> fields) {
  SizeReport sizes;
  sizes.file_size = Number(view, ValueLabel::kSize);
  sizes.data_offset = Number(view, ValueLabel::kOffsetData);
  sizes.info_size = Number(view, ValueLabel::kInfoChunk);
  sizes.fields = std::move(fields);
  return sizes;
}

// The correction declines a file through the error dialog; its text is the message.
FileResult Refused(const MemoryView& view) {
  std::string text;
  for (const std::string& dialog : view.Dialogs()) text += (text.empty() ? "" : " ") + dialog;
  return ErrorResult(text.empty() ? "correction declined" : text);
}

// A correction that stopped part way still says which fields it wrote before (a RIFF size, when
// the data size could not be), or in a dry run would have written.
FileResult Stopped(FileResult error, const MemoryView& view, std::vector<header::FieldChange> changes) {
  if (!changes.empty()) error.sizes = Sizes(view, std::move(changes));
  return error;
}

}  // namespace

FileResult ListFile(const std::string& path, header::LineList list) {
  try {
    // The listings stay silent about a file they cannot open; here that is an error, reported
    // with the correction's texts. Read-only, as the listings themselves.
    WaveFile(path, WaveFile::Mode::kReadOnly).Close();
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

FileResult FixFile(const std::string& path, bool dry_run) {
  MemoryView view(path);
  std::vector<header::FieldChange> changes;
  platform::File written;  // set however the correction ends, also by an error
  FileResult result = [&] {
    try {
      const CorrectionMode mode = dry_run ? CorrectionMode::kDryRun : CorrectionMode::kWriteUnsynced;
      if (!header::CorrectFile(view, mode, &changes, &written))
        return Stopped(Refused(view), view, std::move(changes));
      FileResult fixed;
      for (const auto& [label, name] : kValueNames)
        fixed.lines.push_back(std::string(name) + ": " + view.Caption(label));
      fixed.sizes = Sizes(view, std::move(changes));
      if (fixed.sizes->AnyChanged()) fixed.status = dry_run ? Status::kWouldRepair : Status::kRepaired;
      return fixed;
    } catch (const std::exception& error) {
      return Stopped(Failure(error), view, std::move(changes));
    }
  }();
  result.written = std::move(written);
  return result;
}

FileResult CheckFile(const std::string& path) {
  MemoryView view(path);
  std::vector<header::FieldChange> changes;
  try {
    if (!header::CorrectFile(view, CorrectionMode::kDryRun, &changes)) {
      FileResult refused = Stopped(Refused(view), view, std::move(changes));
      // A header that is gone may be rebuilt: the user is told how.
      if (refused.error == header::refusal::kNotRiff) {
        if (const std::string hint = RebuildHint(path); !hint.empty()) refused.error += " Hint: " + hint;
      }
      return refused;
    }
    FileResult result;
    result.sizes = Sizes(view, std::move(changes));
    if (result.sizes->AnyChanged()) result.status = Status::kNeedsRepair;
    return result;
  } catch (const std::exception& error) {
    return Stopped(Failure(error), view, std::move(changes));
  }
}

}  // namespace cli
