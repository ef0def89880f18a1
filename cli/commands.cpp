#include "cli/commands.h"

#include <array>
#include <cstdint>
#include <exception>

#include "chunkio/fourcc.h"
#include "cli/fields_before_repair.h"
#include "cli/listing_values.h"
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

constexpr std::uint64_t kRiffSizeField = 4;

// What the window's default error box would show for an error that left a command.
FileResult Failure(const std::exception& error) { return ErrorResult(header::ErrorBoxText(error.what())); }

// The correction declines a file through the error dialog; its text is the message.
FileResult Refused(const MemoryView& view) {
  std::string text;
  for (const std::string& dialog : view.Dialogs()) text += (text.empty() ? "" : " ") + dialog;
  return ErrorResult(text.empty() ? "correction declined" : text);
}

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

// The sizes a correction left in the labels, with the fields as they were before it.
SizeReport Sizes(const MemoryView& view, std::optional<std::uint32_t> riff_before,
                 std::optional<std::uint32_t> data_before) {
  SizeReport sizes;
  sizes.file_size = Number(view, ValueLabel::kSize);
  sizes.data_offset = Number(view, ValueLabel::kOffsetData);
  sizes.info_size = Number(view, ValueLabel::kInfoChunk);
  sizes.fields = {
      {"RIFF size", "riff_size", riff_before, Number(view, ValueLabel::kRiff)},
      {"data size", "data_size", data_before, Number(view, ValueLabel::kData)},
  };
  return sizes;
}

std::uint32_t ReadField(const WaveFile& file, std::uint64_t position) {
  std::array<std::uint8_t, 4> now{};
  file.ReadExact(position, now);
  return chunkio::LoadLe32(now.data());
}

void ParseListing(FileResult& result, header::LineList list) {
  for (const std::string& line : result.lines) {
    if (list == header::LineList::kHeader) {
      if (auto chunk = ParseChunkLine(line)) result.chunks.push_back(std::move(*chunk));
    } else if (auto value = ParseFormatLine(line)) {
      result.format.push_back(std::move(*value));
    } else if (!result.format_chunk) {
      result.format_chunk = ParseChunkLine(line);
    }
  }
}

}  // namespace

FileResult ListFile(const std::string& path, header::LineList list) {
  try {
    // The listings stay silent about a file they cannot open; here that is an error, reported
    // with the correction's texts. Read-only, as the listings themselves.
    WaveFile(path, WaveFile::Mode::kDryRun).Close();
    MemoryView view(path);
    if (list == header::LineList::kHeader)
      header::ListHeader(view);
    else
      header::ListWaveFormat(view);
    FileResult result;
    result.lines = view.Lines(list);
    ParseListing(result, list);
    return result;
  } catch (const std::exception& error) {
    return Failure(error);
  }
}

FileResult FixFile(const std::string& path, bool dry_run) {
  try {
    const FieldsBeforeRepair before = ReadFieldsBeforeRepair(path);
    MemoryView view(path);
    if (!header::CorrectFile(view, dry_run ? CorrectionMode::kDryRun : CorrectionMode::kWriteUnsynced))
      return Refused(view);
    FileResult result;
    for (const auto& [label, name] : kValueNames)
      result.lines.push_back(std::string(name) + ": " + view.Caption(label));
    // A data chunk found elsewhere than where the correction found it: the file changed between
    // the two looks, and what its field held is not known.
    const bool same_data = before.data_offset == Number(view, ValueLabel::kOffsetData);
    result.sizes = Sizes(view, before.riff_size, same_data ? before.data_size : std::nullopt);
    if (result.sizes->AnyChanged()) result.status = dry_run ? Status::kWouldRepair : Status::kRepaired;
    return result;
  } catch (const std::exception& error) {
    return Failure(error);
  }
}

FileResult CheckFile(const std::string& path) {
  try {
    const WaveFile file(path, WaveFile::Mode::kDryRun);
    MemoryView view(path);
    if (!header::CorrectFile(view, CorrectionMode::kDryRun)) return Refused(view);
    const std::uint64_t data_offset = Number(view, ValueLabel::kOffsetData);
    FileResult result;
    result.sizes = Sizes(view, ReadField(file, kRiffSizeField), ReadField(file, data_offset - 4));
    if (result.sizes->AnyChanged()) result.status = Status::kNeedsRepair;
    return result;
  } catch (const std::exception& error) {
    return Failure(error);
  }
}

}  // namespace cli
