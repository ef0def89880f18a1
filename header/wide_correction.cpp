#include "header/wide_correction.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "chunkio/chunk_reader.h"
#include "chunkio/ds64.h"
#include "header/audio_extent.h"
#include "header/captions.h"
#include "header/errors.h"
#include "header/size_field_text.h"

namespace header {
namespace {

using chunkio::ChunkReader;
using chunkio::MMCKINFO;

constexpr std::uint64_t kRiffSizeField = 4;
constexpr std::uint64_t kFirstChunk = chunkio::kDs64HeaderOffset;

// The part of the format record that tells how to count samples.
struct SampleFormat {
  bool countable = false;  // PCM or IEEE float, plain or extensible
  std::uint16_t block_align = 0;
};

constexpr std::uint16_t kPcm = 1;
constexpr std::uint16_t kIeeeFloat = 3;
constexpr std::uint16_t kExtensible = 0xFFFE;
// The sub-format GUID of an extensible record: its first two bytes are a format tag, the rest
// this fixed tail.
constexpr std::array<std::uint8_t, 14> kSubFormatTail = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                         0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

SampleFormat ReadSampleFormat(ChunkReader& reader, const MMCKINFO& form) {
  MMCKINFO fmt{};
  fmt.ckid = chunkio::kFmt;
  if (reader.Descend(fmt, &form, chunkio::MMIO_FINDCHUNK) != chunkio::ChunkResult::kOk) return {};
  std::array<std::uint8_t, 40> record{};
  const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(fmt.size64, record.size()));
  if (reader.Read(std::span(record).first(wanted)) != static_cast<long>(wanted) || wanted < 14) return {};
  const auto u16 = [&](std::size_t at) {
    return static_cast<std::uint16_t>(record[at] | record[at + 1] << 8);
  };
  std::uint16_t tag = u16(0);
  if (tag == kExtensible) {
    const bool standard = wanted >= 40 && std::equal(kSubFormatTail.begin(), kSubFormatTail.end(),
                                                    record.begin() + 26);
    tag = standard ? u16(24) : 0;
  }
  return {(tag == kPcm || tag == kIeeeFloat) && u16(12) > 0, u16(12)};
}

class WideCorrection {
 public:
  explicit WideCorrection(CorrectionSession& session) : s_(session) {}

  void Run(std::uint64_t file_size) {
    if (!chunkio::ReadDs64(s_.Analysed(file_size))) throw Refusal(refusal::kNoDs64);
    Analyse(file_size);
    s_.WriteSizeField("RIFF size field", kRiffSizeField, s_.Caption(ValueLabel::kRiffHex));
    WriteSize64("RIFF size", chunkio::kDs64RiffSizeOffset, s_.Number(ValueLabel::kRiff));
    // The searches now run inside the RF64 chunk as just corrected.
    Analyse(s_.SizeNow());
    if (!data_found_) throw Refusal(s_.IsDryRun() ? refusal::kNoDataChunkDryRun : refusal::kNoDataChunk);
    if (info_past_end_) throw Refusal(refusal::kInfoListPastEnd);
    const std::int64_t data_size = s_.Number(ValueLabel::kData);
    WriteSize64("data size", chunkio::kDs64DataSizeOffset, data_size);
    if (format_.countable)
      WriteSize64("sample count", chunkio::kDs64SampleCountOffset, data_size / format_.block_align);
    s_.WriteSizeField("data size field", s_.Number(ValueLabel::kOffsetData) - 4,
                   s_.Caption(ValueLabel::kDataHex));
    s_.Finish();
  }

 private:
  void Analyse(std::uint64_t file_size) {
    const std::string in_ds64 = EncodeSizeField(chunkio::kSizeInDs64);
    s_.Show(ValueLabel::kSize, DecimalText(static_cast<std::int64_t>(file_size)));
    s_.Show(ValueLabel::kRiff, DecimalText(s_.Number(ValueLabel::kSize) - 8));
    s_.Show(ValueLabel::kRiffHex, in_ds64);

    const AnalysedFile analysed = s_.Analysed(file_size);
    ChunkReader reader(analysed);
    const MMCKINFO form = chunkio::DescendIntoWaveForm(reader);
    const std::uint64_t behind_form_type = reader.Position();
    format_ = ReadSampleFormat(reader, form);
    reader.Seek(behind_form_type);
    MMCKINFO data{};
    data.ckid = chunkio::kData;
    data_found_ = reader.Descend(data, &form, chunkio::MMIO_FINDCHUNK) == chunkio::ChunkResult::kOk;
    info_past_end_ = false;
    if (data_found_) {
      s_.Show(ValueLabel::kOffsetData, DecimalText(static_cast<std::int64_t>(data.data_offset64)));
      const AudioExtent extent = MeasureAudio(analysed, reader, form, data);
      info_past_end_ = extent.info && extent.info->past_end;
      const std::uint64_t info = extent.info ? extent.info->whole_size : 0;
      s_.Show(ValueLabel::kInfoChunk, std::to_string(info));
      s_.Show(ValueLabel::kData, DecimalText(static_cast<std::int64_t>(extent.data_size)));
    } else {
      s_.Show(ValueLabel::kOffsetData, "0");
      s_.Show(ValueLabel::kInfoChunk, "0");
      s_.Show(ValueLabel::kData, "0");
    }
    s_.Show(ValueLabel::kDataHex, in_ds64);
    reader.Close();
    s_.RepaintPending();
  }

  void WriteSize64(const char* field, std::uint64_t position, std::int64_t value) {
    s_.WriteField(field, FieldKind::kSize64, position, Le64Bytes(static_cast<std::uint64_t>(value)));
  }

  CorrectionSession& s_;
  bool data_found_ = false;
  bool info_past_end_ = false;
  SampleFormat format_;
};

}  // namespace

void CorrectWideFile(CorrectionSession& session, std::uint64_t file_size) {
  WideCorrection(session).Run(file_size);
}

bool HasRoomForDs64(CorrectionSession& session) {
  return session.ReadLe32(kFirstChunk) == chunkio::kJunk &&
         session.ReadLe32(kFirstChunk + 4) >= chunkio::kDs64FixedBytes;
}

void PromoteToRf64(CorrectionSession& session, std::uint64_t file_size) {
  const std::uint32_t junk_size = session.ReadLe32(kFirstChunk + 4);
  const auto id = [](chunkio::FOURCC code) {
    std::array<std::uint8_t, 4> bytes{};
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(code >> (8 * i));
    return bytes;
  };
  session.WriteField("form", FieldKind::kIdentifier, 0, id(chunkio::kRf64));
  session.WriteField("first chunk", FieldKind::kIdentifier, kFirstChunk, id(chunkio::kDs64));
  // No table, and no stale bytes where a reader might look for one.
  constexpr std::uint32_t kBlock = 64 * 1024;
  const std::vector<std::uint8_t> zeros(std::min(junk_size, kBlock), 0);
  for (std::uint64_t done = 0; done < junk_size;) {
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(junk_size - done, kBlock));
    session.WriteField(nullptr, FieldKind::kSize64, chunkio::kDs64DataOffset + done,
                       std::span(zeros).first(n));
    done += n;
  }
  CorrectWideFile(session, file_size);
}

}  // namespace header
