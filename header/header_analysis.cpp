#include "header/header_analysis.h"

#include <algorithm>
#include <array>
#include <span>
#include <string>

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

// Sizes and offsets in the labels' decimal text. One no file can hold (2^63 or more) reads as
// negative, and the correction refuses it like any negative size.
std::string SizeText(std::uint64_t value) { return DecimalText(static_cast<std::int64_t>(value)); }

// A size as its 32-bit field's bytes; a negative one as its two's complement.
std::string SizeFieldText(std::int64_t value, SizeFields fields) {
  if (fields == SizeFields::kInDs64) return EncodeSizeField(chunkio::kSizeInDs64);
  return EncodeSizeField(static_cast<std::uint32_t>(value));
}

}  // namespace

Analysis AnalyseHeader(CorrectionSession& s, std::uint64_t file_size, SizeFields fields) {
  const AnalysedFile analysed = s.Analysed(file_size);
  ChunkReader reader(analysed);
  const MMCKINFO form = chunkio::DescendIntoWaveForm(reader);
  Analysis analysis;
  MMCKINFO data{};
  data.ckid = chunkio::kData;
  analysis.data_found =
      reader.Descend(data, &form, chunkio::MMIO_FINDCHUNK) == chunkio::ChunkResult::kOk;
  AudioExtent extent{};
  if (analysis.data_found) extent = MeasureAudio(analysed, reader, form, data);
  reader.Close();

  s.Show(ValueLabel::kSize, SizeText(file_size));
  // A RIFF chunk whole as its size states it keeps that size (zero bytes or a tag may follow it).
  if (analysis.data_found && extent.riff_whole) {
    s.Show(ValueLabel::kRiff, SizeText(form.size64));
  } else {
    s.Show(ValueLabel::kRiff, DecimalText(s.Number(ValueLabel::kSize) - 8));
  }
  s.Show(ValueLabel::kRiffHex, SizeFieldText(s.Number(ValueLabel::kRiff), fields));
  if (analysis.data_found) {
    s.Show(ValueLabel::kOffsetData, SizeText(data.data_offset64));
    analysis.info_past_end = extent.info && extent.info->past_end;
    s.Show(ValueLabel::kInfoChunk, SizeText(extent.info ? extent.info->whole_size : 0));
    s.Show(ValueLabel::kData, SizeText(extent.data_size));
  } else {
    // Nothing to measure; the second analysis replaces these, or the command stops.
    s.Show(ValueLabel::kOffsetData, "0");
    s.Show(ValueLabel::kInfoChunk, "0");
    s.Show(ValueLabel::kData, "0");
  }
  s.Show(ValueLabel::kDataHex, SizeFieldText(s.Number(ValueLabel::kData), fields));
  s.RepaintPending();
  return analysis;
}

SampleFormat FindSampleFormat(CorrectionSession& s, std::uint64_t file_size) {
  const AnalysedFile analysed = s.Analysed(file_size);
  ChunkReader reader(analysed);
  const MMCKINFO form = chunkio::DescendIntoWaveForm(reader);
  const SampleFormat format = ReadSampleFormat(reader, form);
  reader.Close();
  return format;
}

void CheckBeforeDataSize(CorrectionSession& s, const Analysis& analysis, std::uint64_t file_size) {
  if (!analysis.data_found)
    throw Refusal(s.IsDryRun() ? refusal::kNoDataChunkDryRun : refusal::kNoDataChunk);
  // A list cut off by the end of the file would hide audio behind its declared size.
  if (analysis.info_past_end) throw Refusal(refusal::kInfoListPastEnd);
  if (s.Number(ValueLabel::kData) < 0) throw Refusal(refusal::kNegativeDataSize);
  s.RequireSize(file_size);
}

}  // namespace header
