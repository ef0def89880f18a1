#include "cli/commands.h"

#include <array>
#include <cstdint>
#include <exception>
#include <optional>

#include "chunkio/fourcc.h"
#include "header/captions.h"
#include "header/correction.h"
#include "header/errors.h"
#include "header/listings.h"
#include "header/size_field_text.h"
#include "header/wave_file.h"

namespace cli {
namespace {

using header::CorrectionMode;
using header::MemoryView;
using header::ValueLabel;
using header::WaveFile;

constexpr std::uint64_t kRiffSizeField = 4;

FileResult Failure(std::string message) { return {{}, std::move(message), false}; }

// What the window's default error box would show for an error that left a command.
FileResult Failure(const std::exception& error) { return Failure(header::ErrorBoxText(error.what())); }

// The correction declines a file through the error dialog; its text is the message.
FileResult Refused(const MemoryView& view) {
  std::string text;
  for (const std::string& dialog : view.Dialogs()) text += (text.empty() ? "" : " ") + dialog;
  return Failure(text.empty() ? "correction declined" : text);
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

// "OLD -> NEW" when the size field at `position` does not hold what the correction wrote into
// the view: NEW's bytes are the hex caption's, its number the decimal caption's.
std::optional<std::string> SizeFieldChange(const WaveFile& file, std::uint64_t position,
                                           const MemoryView& view, ValueLabel decimal,
                                           ValueLabel hex) {
  std::array<std::uint8_t, 4> now{};
  file.ReadExact(position, now);
  if (now == header::DecodeSizeField(view.Caption(hex))) return std::nullopt;
  return std::to_string(chunkio::LoadLe32(now.data())) + " -> " + view.Caption(decimal);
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
    return {view.Lines(list), {}, false};
  } catch (const std::exception& error) {
    return Failure(error);
  }
}

FileResult FixFile(const std::string& path, bool dry_run) {
  try {
    MemoryView view(path);
    if (!header::CorrectFile(view, dry_run ? CorrectionMode::kDryRun : CorrectionMode::kWriteUnsynced))
      return Refused(view);
    FileResult result;
    for (const auto& [label, name] : kValueNames)
      result.lines.push_back(std::string(name) + ": " + view.Caption(label));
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

    const std::int64_t data_offset = header::ParseCaption(view.Caption(ValueLabel::kOffsetData));
    const auto riff = SizeFieldChange(file, kRiffSizeField, view, ValueLabel::kRiff, ValueLabel::kRiffHex);
    const auto data = SizeFieldChange(file, static_cast<std::uint64_t>(data_offset - 4), view,
                                      ValueLabel::kData, ValueLabel::kDataHex);
    std::string line = path + ": ";
    if (!riff && !data) return {{line + "ok"}, {}, false};
    if (riff) line += "RIFF size " + *riff;
    if (riff && data) line += ", ";
    if (data) line += "data size " + *data;
    return {{line}, {}, true};
  } catch (const std::exception& error) {
    return Failure(error);
  }
}

}  // namespace cli
