#include "repair/file_repair.h"

#include <array>
#include <chrono>
#include <cmath>
#include <exception>
#include <optional>
#include <utility>

#include "header/captions.h"
#include "header/errors.h"
#include "header/header_view.h"

namespace repair {
namespace {

using header::CorrectionMode;
using header::MemoryView;
using header::ValueLabel;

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

// A label the correction did not reach before it stopped holds no number: 0.
std::uint64_t Number(const MemoryView& view, ValueLabel label) {
  const std::string caption = view.Caption(label);
  if (caption.empty()) return 0;
  try {
    return static_cast<std::uint64_t>(header::ParseCaption(caption));
  } catch (const header::ConvertError&) {
    return 0;
  }
}

// The sizes before and after, from the labels and the fields the correction settled.
void TakeSizes(const MemoryView& view, std::vector<header::FieldChange> fields, Outcome& outcome) {
  Sizes sizes;
  sizes.file_size = Number(view, ValueLabel::kSize);
  sizes.data_offset = Number(view, ValueLabel::kOffsetData);
  sizes.info_size = Number(view, ValueLabel::kInfoChunk);
  outcome.before = outcome.after = sizes;
  for (const header::FieldChange& field : fields) {
    if (field.field == "RIFF size") {
      outcome.before.riff_size = field.before;
      outcome.after.riff_size = field.after;
    } else if (field.field == "data size") {
      outcome.before.data_size = field.before;
      outcome.after.data_size = field.after;
    }
  }
  outcome.fields = std::move(fields);
}

bool AnyChanged(const std::vector<header::FieldChange>& fields) {
  for (const header::FieldChange& field : fields)
    if (field.Changed()) return true;
  return false;
}

Outcome Failed(Status status, std::string message) {
  Outcome outcome;
  outcome.status = status;
  outcome.message = std::move(message);
  return outcome;
}

// The correction declines a file through the error dialog; its text is the message.
Outcome Refused(const MemoryView& view) {
  std::string text;
  for (const std::string& dialog : view.Dialogs()) text += (text.empty() ? "" : " ") + dialog;
  return Failed(Status::kRefused, text.empty() ? "correction declined" : text);
}

// An error that left the correction, worded as the window's default error box words it; a file
// replaced meanwhile is a refusal.
Outcome Thrown(const std::exception& error) {
  const bool refusal = dynamic_cast<const header::Refusal*>(&error) != nullptr;
  return Failed(refusal ? Status::kRefused : Status::kError, header::ErrorBoxText(error.what()));
}

// Runs the correction on `path`; `written` receives the file when something was written.
Outcome Correct(const std::string& path, CorrectionMode mode, platform::File* written) {
  MemoryView view(path);
  std::vector<header::FieldChange> fields;
  Outcome outcome;
  try {
    if (!header::CorrectFile(view, mode, &fields, written)) {
      outcome = Refused(view);
    } else {
      for (const auto& [label, name] : kValueNames) outcome.captions.push_back(std::string(name) + ": " + view.Caption(label));
      if (AnyChanged(fields))
        outcome.status = mode == CorrectionMode::kDryRun ? Status::kNeedsRepair : Status::kRepaired;
    }
  } catch (const std::exception& error) {
    outcome = Thrown(error);
  }
  TakeSizes(view, std::move(fields), outcome);
  return outcome;
}

Outcome Skipped(Skip skip, std::string message) {
  Outcome outcome = Failed(Status::kSkipped, std::move(message));
  outcome.skip = skip;
  return outcome;
}

std::int64_t NowNanoseconds() {
  using namespace std::chrono;
  return duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
}

// "12 s", "0.4 s": a policy's seconds in its message.
std::string Seconds(double seconds) {
  const double rounded = seconds >= 10 || seconds == std::floor(seconds) ? std::round(seconds)
                                                                         : std::round(seconds * 10) / 10;
  std::string text = std::to_string(rounded);
  text.erase(text.find_last_not_of('0') + 1);
  if (text.back() == '.') text.pop_back();
  return text + " s";
}

Outcome OpenForWritingSkip() {
  return Skipped(Skip::kOpenForWriting, "open for writing in another program: it may still be recording");
}

// The file held open around a repair: for the policy's looks, the lock and the time kept. It
// reaches the same file as the correction unless the name is given to another file in between,
// which the correction then refuses before it writes (it checks that the path still names the
// file it analysed, and that one is opened after this).
class Guard {
 public:
  ~Guard() {
    if (locked_) file_.Unlock();
  }

  // A skip when the policy leaves the file alone. A file that cannot be opened (unless a writer
  // keeps it) or is no regular file is not the policy's: the correction reports it in its own
  // words.
  std::optional<Outcome> Apply(const std::string& path, const FixOptions& options) {
    if (platform::File::Open(path, platform::File::Access::kRead, file_) != 0) {
      // A recorder that shares nothing keeps even readers out (Windows): still, it is writing.
      if (options.skip_open_for_writing && platform::OpenForWriting(path) == platform::Writers::kHeld)
        return OpenForWritingSkip();
      return std::nullopt;
    }
    platform::FileInfo info;
    if (file_.Info(info) != 0 || info.kind != platform::FileKind::kRegular) return std::nullopt;
    std::int64_t modified = 0;
    const bool have_time = file_.ModifiedTime(modified) == 0;
    if (options.min_age_seconds > 0 && have_time) {
      // A time ahead of the clock counts as just now: a recorder's clock may run ahead.
      const double age = static_cast<double>(NowNanoseconds() - modified) / 1e9;
      if (age < options.min_age_seconds)
        return Skipped(Skip::kTooRecent, "changed " + Seconds(std::max(age, 0.0)) + " ago, less than " +
                                             Seconds(options.min_age_seconds) + ": it may still be recording");
    }
    if (options.skip_open_for_writing && platform::OpenForWriting(path) == platform::Writers::kHeld)
      return OpenForWritingSkip();
    if (!options.dry_run) {
      const platform::ErrorCode error = file_.TryLock();
      if (error == platform::kLockHeld) return Skipped(Skip::kLocked, "being repaired by another program");
      locked_ = error == 0;  // where the file system has no locks, the repair goes on without
    }
    if (options.keep_mtime && have_time) kept_time_ = modified;
    return std::nullopt;
  }

  std::optional<std::int64_t> KeptTime() const { return kept_time_; }

 private:
  platform::File file_;
  bool locked_ = false;
  std::optional<std::int64_t> kept_time_;
};

// A failure after the writes: the fields written stay in the outcome, the words say what failed.
void FailAfterWrites(Outcome& outcome, platform::ErrorCode error, const char* what) {
  outcome.status = Status::kError;
  outcome.message = header::ErrorBoxText(header::IoErrorText(error)) + what;
}

}  // namespace

Outcome Check(const std::string& path) { return Correct(path, CorrectionMode::kDryRun, nullptr); }

Outcome Fix(const std::string& path, const FixOptions& options) {
  // A look under no policy needs no more than the correction's own reading.
  if (options.dry_run && options.min_age_seconds <= 0 && !options.skip_open_for_writing)
    return Correct(path, CorrectionMode::kDryRun, nullptr);
  Guard guard;
  if (std::optional<Outcome> skipped = guard.Apply(path, options)) return std::move(*skipped);
  if (options.dry_run) return Correct(path, CorrectionMode::kDryRun, nullptr);
  platform::File written;
  Outcome outcome = Correct(path, CorrectionMode::kWriteUnsynced, &written);
  if (!written) return outcome;
  if (const auto time = guard.KeptTime()) {
    if (const platform::ErrorCode error = written.SetModifiedTime(*time))
      FailAfterWrites(outcome, error, " (repaired, but its modification time could not be kept)");
  }
  if (!options.sync) {
    outcome.written = std::move(written);
    return outcome;
  }
  // Reported only once it is on the disk, as the window's correction does; with the time set
  // back, that time too.
  platform::ErrorCode error = guard.KeptTime() ? written.SyncAll() : written.SyncData();
  if (const platform::ErrorCode closed = written.Close(); error == 0) error = closed;
  if (error != 0) FailAfterWrites(outcome, error, " (its repair may not be on disk)");
  return outcome;
}

}  // namespace repair
