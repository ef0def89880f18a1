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
    MemoryView view(path);
    std::vector<header::FieldChange> changes;
    if (!header::CorrectFile(view, CorrectionMode::kDryRun, &changes)) return Refused(view);
    // "FIELD OLD -> NEW" for each field that fix would change, in the order fix writes them.
    std::string line = path + ": ";
    bool needs_repair = false;
    for (const header::FieldChange& change : changes) {
      if (change.before == change.after) continue;
      line += (needs_repair ? ", " : "") + change.field + " " + change.before + " -> " + change.after;
      needs_repair = true;
    }
    if (!needs_repair) line += "ok";
    return {{line}, {}, needs_repair};
  } catch (const std::exception& error) {
    return Failure(error);
  }
}

}  // namespace cli
