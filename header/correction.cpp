#include "header/correction.h"

#include <cstdint>
#include <functional>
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
    if (!JunkChainLeavesRoomForDs64(session, file_size)) throw Refusal(refusal::kTooLargeNoRoom);
    PromoteToRf64(session, file_size);
  } else {
    CorrectRiffFile(session, file_size);
  }
}

// The view, as the session sees it, noting whether the session's sync has started: an error
// that the sync itself raised is not followed by a second sync.
class SyncSeen final : public HeaderView {
 public:
  explicit SyncSeen(HeaderView& view) : view_(view) {}
  bool started = false;

  std::string FilePath() const override { return view_.FilePath(); }
  std::string Caption(ValueLabel label) const override { return view_.Caption(label); }
  void SetCaption(ValueLabel label, const std::string& text) override { view_.SetCaption(label, text); }
  void ClearLines(LineList list) override { view_.ClearLines(list); }
  void AddLine(LineList list, const std::string& line) override { view_.AddLine(list, line); }
  void ShowErrorDialog(const std::string& text) override { view_.ShowErrorDialog(text); }
  void RepaintPending() override { view_.RepaintPending(); }
  void RunWhileRepainting(const std::function<void()>& work) override {
    started = true;
    view_.RunWhileRepainting(work);
  }

 private:
  HeaderView& view_;
};

}  // namespace

bool CorrectFile(HeaderView& view, CorrectionMode mode, std::vector<FieldChange>* changes,
                 platform::File* written) {
  if (written) *written = platform::File();
  SyncSeen watched(view);
  std::optional<CorrectionSession> session;
  try {
    session.emplace(watched, mode, changes);
    if (written && mode == CorrectionMode::kWriteUnsynced) session->KeepOpenFor(written);
    Correct(*session);
    return true;
  } catch (const Refusal& refusal) {
    // What was written before the refusal is on the disk before the refusal is shown.
    if (session) session->Finish();
    view.ShowErrorDialog(refusal.what());
    return false;
  } catch (...) {
    // So is what was written before any other error (the file renamed away or made read-only
    // between two writes, a read that fails between them): the caller's box comes after the
    // sync, as the refusal's dialog does; a file nothing was written to is not synced. A sync
    // that fails then is not what the user is told: the first error is.
    if (session && session->WroteAny() && !watched.started) {
      try {
        session->Finish();
      } catch (...) {
      }
    }
    throw;
  }
}

}  // namespace header
