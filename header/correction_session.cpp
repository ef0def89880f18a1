#include "header/correction_session.h"

#include <algorithm>
#include <array>

#include "chunkio/ds64.h"
#include "header/captions.h"
#include "header/errors.h"
#include "header/size_field_text.h"

namespace header {
namespace {

WaveFile::Mode FileMode(CorrectionMode mode) {
  return mode == CorrectionMode::kDryRun ? WaveFile::Mode::kDryRun : WaveFile::Mode::kUpdate;
}

std::uint64_t FieldValue(FieldKind kind, std::span<const std::uint8_t> bytes) {
  return kind == FieldKind::kSize64 ? chunkio::LoadLe64(bytes.data()) : chunkio::LoadLe32(bytes.data());
}

}  // namespace

CorrectionSession::CorrectionSession(HeaderView& view, CorrectionMode mode,
                                     std::vector<FieldChange>* changes)
    : view_(view), mode_(mode), path_(view.FilePath()), file_(path_, FileMode(mode)),
      changes_(changes) {
  head_.Load(file_, file_.SizeAtOpen());
}

CorrectionSession::~CorrectionSession() {
  // A file nothing was written to needs no sync.
  if (keep_open_for_ && wrote_any_) *keep_open_for_ = file_.Release();
}

void CorrectionSession::ReadExact(std::uint64_t position, std::span<std::uint8_t> buffer) {
  if (!head_.Copy(position, buffer)) file_.ReadExact(position, buffer);
}

std::uint32_t CorrectionSession::ReadLe32(std::uint64_t position) {
  std::array<std::uint8_t, 4> bytes{};
  ReadExact(position, bytes);
  return chunkio::LoadLe32(bytes.data());
}

AnalysedFile CorrectionSession::Analysed(std::uint64_t file_size) {
  if (!head_.IsLoaded()) head_.Load(file_, file_size);
  return AnalysedFile(file_, file_size, head_);
}

void CorrectionSession::RequireSize(std::uint64_t file_size) const {
  if (file_.Size() != file_size) throw Refusal(refusal::kSizeChanged);
}

std::int64_t CorrectionSession::Number(ValueLabel label) const {
  return ParseCaption(view_.Caption(label));
}

void CorrectionSession::WriteField(const char* field, FieldKind kind, std::uint64_t position,
                                   std::span<const std::uint8_t> bytes) {
  std::vector<std::uint8_t> before(bytes.size());
  ReadExact(position, before);
  // A file that holds its values already keeps its times: nothing is written, nothing synced.
  const bool unchanged = std::equal(before.begin(), before.end(), bytes.begin());
  if (!unchanged) {
    head_.Drop();
    file_.CheckStillAt(path_);
    wrote_any_ = true;  // a write that fails part way may still have reached the file: synced
    file_.WriteExact(position, bytes);
  }
  // Recorded once written: a field reported changed is one that was.
  if (changes_ && field)
    changes_->push_back({field, kind, FieldValue(kind, before), FieldValue(kind, bytes)});
}

void CorrectionSession::WriteSizeField(const char* field, std::int64_t position,
                                       const std::string& size_field_text) {
  const std::array<std::uint8_t, 4> bytes = DecodeSizeField(size_field_text);
  WriteField(field, FieldKind::kSize32, static_cast<std::uint64_t>(position), bytes);
}

void CorrectionSession::Finish() {
  // A repair reported while its bytes sit in the page cache would be lost to a power cut. The
  // sync may take seconds (a slow stick, a network share): the view keeps its window painting.
  if (mode_ == CorrectionMode::kWrite && wrote_any_) view_.RunWhileRepainting([this] { file_.SyncData(); });
  if (!keep_open_for_) file_.Close();
}

std::string FieldValueText(FieldKind kind, std::uint64_t value) {
  if (kind == FieldKind::kIdentifier) return chunkio::FourCCChars(static_cast<chunkio::FOURCC>(value));
  return std::to_string(value);
}

std::vector<std::uint8_t> Le64Bytes(std::uint64_t value) {
  std::vector<std::uint8_t> bytes(8);
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
  return bytes;
}

}  // namespace header
