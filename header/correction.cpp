#include "header/correction.h"

#include <cstdint>
#include <optional>
#include <string>

#include "chunkio/ds64.h"
#include "chunkio/fourcc.h"
#include "header/correction_session.h"
#include "header/errors.h"
#include "header/header_analysis.h"
#include "header/wide_correction.h"

namespace header {
namespace {

constexpr std::uint64_t kFormType = 8;
constexpr std::uint64_t kSmallestWaveFile = 12;  // "RIFF", its size, "WAVE"

// A RIFF/WAVE file: the RIFF size and the data size, each a 32-bit field.
void CorrectRiffFile(CorrectionSession& s, std::uint64_t file_size) {
  AnalyseHeader(s, file_size, SizeFields::kInHeader);
  s.RequireSize(file_size);
  s.WriteSizeField("RIFF size", kRiffSizeField, s.Caption(ValueLabel::kRiffHex));
  // The searches now run inside the RIFF chunk as just corrected.
  const Analysis second = AnalyseHeader(s, file_size, SizeFields::kInHeader);
  CheckBeforeDataSize(s, second, file_size);
  s.WriteSizeField("data size", s.Number(ValueLabel::kOffsetData) - 4, s.Caption(ValueLabel::kDataHex));
  s.Finish();
}

void Correct(CorrectionSession& session) {
  const std::uint64_t file_size = session.SizeAtOpen();
  const chunkio::FOURCC form = session.ReadLe32(0);
  if (form != chunkio::kRiff && !chunkio::IsWideForm(form)) throw Refusal(refusal::kNotRiff);
  // Other RIFF forms may hold several RIFF chunks; a size written into them could cut one off.
  if (file_size < kSmallestWaveFile) throw Refusal(refusal::kTooShort);
  if (session.ReadLe32(kFormType) != chunkio::kWave) throw Refusal(refusal::kNotWave);

  if (chunkio::IsWideForm(form)) {
    CorrectWideFile(session, file_size);
  } else if (file_size > kMaxWaveFileSize) {
    // Its sizes no longer fit a RIFF header; a JUNK chunk kept for it makes room for ds64.
    if (!HasRoomForDs64(session, file_size)) throw Refusal(refusal::kTooLargeNoRoom);
    PromoteToRf64(session, file_size);
  } else {
    CorrectRiffFile(session, file_size);
  }
}

}  // namespace

bool CorrectFile(HeaderView& view, CorrectionMode mode, std::vector<FieldChange>* changes,
                 platform::File* written) {
  if (written) *written = platform::File();
  std::optional<CorrectionSession> session;
  try {
    session.emplace(view, mode, changes);
    if (written && mode == CorrectionMode::kWriteUnsynced) session->KeepOpenFor(written);
    Correct(*session);
    return true;
  } catch (const Refusal& refusal) {
    // What was written before the refusal is on the disk before the refusal is shown.
    if (session) session->Finish();
    view.ShowErrorDialog(refusal.what());
    return false;
  }
}

}  // namespace header
