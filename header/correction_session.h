#pragma once
// What every step of one correction shares: the view whose labels store the numbers, the file
// opened once at the click, its head block, and the record of the fields written.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "header/analysed_file.h"
#include "header/correction.h"
#include "header/header_view.h"
#include "header/wave_file.h"

namespace header {

class CorrectionSession {
 public:
  CorrectionSession(HeaderView& view, CorrectionMode mode, std::vector<FieldChange>* changes);
  // Hands the file over when asked to (KeepOpenFor), however the correction ended.
  ~CorrectionSession();

  // The size measured at the opening and one read of the head serve the checks and the first
  // analysis: nothing is written before it ends.
  std::uint64_t SizeAtOpen() const { return file_.SizeAtOpen(); }
  // Refuses when the file no longer has `file_size` bytes (a recorder or a copy still writing):
  // sizes computed from one measurement must not be written into a file of another size.
  void RequireSize(std::uint64_t file_size) const;

  // Nothing reaches the file: a message must not say that something was written.
  bool IsDryRun() const { return mode_ == CorrectionMode::kDryRun; }

  // Reads from the head block; what it does not hold, and every error, come from the file.
  void ReadExact(std::uint64_t position, std::span<std::uint8_t> buffer);
  std::uint32_t ReadLe32(std::uint64_t position);

  // The file as an analysis that starts now reads it.
  AnalysedFile Analysed(std::uint64_t file_size);

  std::string Caption(ValueLabel label) const { return view_.Caption(label); }
  std::int64_t Number(ValueLabel label) const;
  void Show(ValueLabel label, const std::string& text) { view_.SetCaption(label, text); }
  void RepaintPending() { view_.RepaintPending(); }

  // Writes `bytes` at `position` into the file that was analysed, after checking that the path
  // still names it, unless the file holds them already. A null `field` is not recorded as a
  // change (filler bytes).
  void WriteField(const char* field, FieldKind kind, std::uint64_t position,
                  std::span<const std::uint8_t> bytes);

  // A 32-bit size field from its size-field text, as a value label shows it.
  void WriteSizeField(const char* field, std::int64_t position, const std::string& size_field_text);

  // Whether any byte was written (in a dry run: would have been).
  bool WroteAny() const { return wrote_any_; }

  // What was written is on the disk (for kWrite; nothing to sync when nothing was written) and
  // the file closed, or kept open (KeepOpenFor).
  void Finish();

  // kWriteUnsynced: the file is not closed; when the session ends, `*file` receives it, open,
  // and the caller syncs and closes it: through it, the very file that was written is synced,
  // even one renamed or replaced since.
  void KeepOpenFor(platform::File* file) { keep_open_for_ = file; }

 private:
  HeaderView& view_;
  const CorrectionMode mode_;
  const std::string path_;  // read once: every step works on the file chosen at the click
  WaveFile file_;
  HeadBlock head_;
  std::vector<FieldChange>* changes_;
  platform::File* keep_open_for_ = nullptr;
  bool wrote_any_ = false;
};

// A value's bytes as a little-endian field stores them.
std::vector<std::uint8_t> Le64Bytes(std::uint64_t value);

}  // namespace header
