#include "header/correction.h"

#include <cstdint>
#include <string>

#include "chunkio/chunk_reader.h"
#include "chunkio/ds64.h"
#include "header/audio_extent.h"
#include "header/captions.h"
#include "header/correction_session.h"
#include "header/errors.h"
#include "header/size_field_text.h"
#include "header/wide_correction.h"

namespace header {
namespace {

using chunkio::ChunkReader;
using chunkio::MMCKINFO;

constexpr std::uint64_t kRiffSizeField = 4;
constexpr std::uint64_t kFormType = 8;
constexpr std::uint64_t kSmallestWaveFile = 12;  // "RIFF", its size, "WAVE"

// A RIFF/WAVE file: the RIFF size and the data size, each a 32-bit field.
class RiffCorrection {
 public:
  explicit RiffCorrection(CorrectionSession& session) : s_(session) {}

  void Run(std::uint64_t file_size) {
    AnalyseHeader(file_size);
    s_.WriteSizeField("RIFF size", kRiffSizeField, s_.Caption(ValueLabel::kRiffHex));
    // The searches now run inside the RIFF chunk as just corrected.
    AnalyseHeader(s_.SizeNow());
    if (!data_found_) throw Refusal(s_.IsDryRun() ? refusal::kNoDataChunkDryRun : refusal::kNoDataChunk);
    // A list cut off by the end of the file would hide audio behind its declared size.
    if (info_past_end_) throw Refusal(refusal::kInfoListPastEnd);
    if (s_.Number(ValueLabel::kData) < 0) throw Refusal(refusal::kNegativeDataSize);
    s_.WriteSizeField("data size", s_.Number(ValueLabel::kOffsetData) - 4,
                   s_.Caption(ValueLabel::kDataHex));
    s_.Finish();
  }

 private:
  // `file_size` is the size measured just before.
  void AnalyseHeader(std::uint64_t file_size) {
    if (file_size > kMaxWaveFileSize) throw Refusal(refusal::kTooLargeNoRoom);
    s_.Show(ValueLabel::kSize, DecimalText(static_cast<std::int64_t>(file_size)));
    s_.Show(ValueLabel::kRiff, DecimalText(s_.Number(ValueLabel::kSize) - 8));
    s_.Show(ValueLabel::kRiffHex, SizeFieldText(s_.Number(ValueLabel::kRiff)));

    const AnalysedFile analysed = s_.Analysed(file_size);
    ChunkReader reader(analysed);
    const MMCKINFO riff = chunkio::DescendIntoWaveForm(reader);
    MMCKINFO data{};
    data.ckid = chunkio::StringToFourCC("data", 0);
    data_found_ = reader.Descend(data, &riff, chunkio::MMIO_FINDCHUNK) == chunkio::ChunkResult::kOk;
    info_past_end_ = false;
    if (data_found_) {
      s_.Show(ValueLabel::kOffsetData, DecimalText(data.dwDataOffset));
      const AudioExtent extent = MeasureAudio(analysed, reader, riff, data);
      info_past_end_ = extent.info && extent.info->past_end;
      s_.Show(ValueLabel::kInfoChunk, DecimalText(extent.info ? Signed(extent.info->whole_size) : 0));
      s_.Show(ValueLabel::kData, DecimalText(Signed(extent.data_size)));
    } else {
      // Nothing to measure; the second analysis replaces these, or the command stops.
      s_.Show(ValueLabel::kOffsetData, "0");
      s_.Show(ValueLabel::kInfoChunk, "0");
      s_.Show(ValueLabel::kData, "0");
    }
    s_.Show(ValueLabel::kDataHex, SizeFieldText(s_.Number(ValueLabel::kData)));
    reader.Close();
    s_.RepaintPending();
  }

  // A size as its field's bytes; a negative one as its 32-bit two's complement.
  static std::string SizeFieldText(std::int64_t value) {
    return EncodeSizeField(static_cast<std::uint32_t>(value));
  }
  static std::int64_t Signed(std::uint64_t value) { return static_cast<std::int64_t>(value); }

  CorrectionSession& s_;
  bool data_found_ = false;
  bool info_past_end_ = false;  // the INFO list found reaches past the end of the file
};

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
    if (!HasRoomForDs64(session)) throw Refusal(refusal::kTooLargeNoRoom);
    PromoteToRf64(session, file_size);
  } else {
    RiffCorrection(session).Run(file_size);
  }
}

}  // namespace

bool CorrectFile(HeaderView& view, CorrectionMode mode, std::vector<FieldChange>* changes) {
  try {
    CorrectionSession session(view, mode, changes);
    Correct(session);
    return true;
  } catch (const Refusal& refusal) {
    view.ShowErrorDialog(refusal.what());
    return false;
  }
}

}  // namespace header
