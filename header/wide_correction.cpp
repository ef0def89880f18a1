#include "header/wide_correction.h"

#include <algorithm>
#include <array>
#include <vector>

#include "chunkio/chunk_reader.h"
#include "chunkio/ds64.h"
#include "header/errors.h"
#include "header/header_analysis.h"

namespace header {
namespace {

using chunkio::ChunkReader;
using chunkio::MMCKINFO;

constexpr std::uint64_t kFirstChunk = chunkio::kDs64HeaderOffset;

void WriteSize64(CorrectionSession& s, const char* field, std::uint64_t position, std::int64_t value) {
  s.WriteField(field, FieldKind::kSize64, position, Le64Bytes(static_cast<std::uint64_t>(value)));
}

// Whether the chunks behind a JUNK chunk of `junk_size` data bytes at the file's first chunk
// hold the format and the data chunk: only then does its size tell the truth, and zeroing its
// data for ds64 cannot reach them.
bool ChainBehindJunkHoldsTheWave(CorrectionSession& s, std::uint64_t file_size,
                                 std::uint32_t junk_size) {
  const AnalysedFile analysed = s.Analysed(file_size);
  ChunkReader reader(analysed);
  const std::uint64_t behind = chunkio::ChunkEnd(chunkio::kDs64DataOffset, junk_size);
  // In the audio of a cut-off recording the walk stops at once instead of reading samples.
  const unsigned flags = chunkio::MMIO_FINDCHUNK | chunkio::kStopAtUnprintableId;
  bool found = true;
  for (const chunkio::FOURCC id : {chunkio::kFmt, chunkio::kData}) {
    MMCKINFO chunk{};
    chunk.ckid = id;
    reader.Seek(behind);
    found = found && reader.Descend(chunk, nullptr, flags) == chunkio::ChunkResult::kOk;
  }
  reader.Close();
  return found;
}

// A JUNK chunk kept for ds64 is a few dozen bytes; one larger than this is not searched, and
// not promoted.
constexpr std::uint32_t kLargestJunkSearched = 1 << 20;

// Whether the JUNK chunk's stated data holds a chunk that ends where its size leads: a chunk
// (a LIST, a bext...) behind a smaller JUNK chunk whose size field came to cover it. The chain
// behind still holds the format and the audio, but zeroing the data for ds64 would wipe that
// chunk. The last of such chunks ends right there: looking for it is enough.
bool JunkHidesAChunk(CorrectionSession& s, std::uint32_t junk_size) {
  if (junk_size > kLargestJunkSearched) return true;
  std::vector<std::uint8_t> data(junk_size);
  s.ReadExact(chunkio::kDs64DataOffset, data);
  const std::uint64_t end = chunkio::ChunkEnd(0, junk_size);
  for (std::uint64_t at = 0; at + 8 <= junk_size; at += 2) {
    const std::uint8_t* header = data.data() + at;
    if (chunkio::IsPrintableFourCC(chunkio::LoadLe32(header)) &&
        chunkio::ChunkEnd(at + 8, chunkio::LoadLe32(header + 4)) == end)
      return true;
  }
  return false;
}

}  // namespace

void CorrectWideFile(CorrectionSession& s, std::uint64_t file_size) {
  if (!chunkio::ReadDs64(s.Analysed(file_size))) throw Refusal(refusal::kNoDs64);
  AnalyseHeader(s, file_size, SizeFields::kInDs64);
  s.RequireSize(file_size);
  s.WriteSizeField("RIFF size field", kRiffSizeField, s.Caption(ValueLabel::kRiffHex));
  WriteSize64(s, "RIFF size", chunkio::kDs64RiffSizeOffset, s.Number(ValueLabel::kRiff));
  // The searches now run inside the RF64 chunk as just corrected.
  const Analysis second = AnalyseHeader(s, file_size, SizeFields::kInDs64);
  CheckBeforeDataSize(s, second, file_size);
  const std::int64_t data_size = s.Number(ValueLabel::kData);
  WriteSize64(s, "data size", chunkio::kDs64DataSizeOffset, data_size);
  s.WriteSizeField("data size field", s.Number(ValueLabel::kOffsetData) - 4,
                   s.Caption(ValueLabel::kDataHex));
  // Counted last: the format is looked for through the data chunk as now written.
  if (const SampleFormat format = FindSampleFormat(s, file_size); format.countable)
    WriteSize64(s, "sample count", chunkio::kDs64SampleCountOffset, data_size / format.block_align);
  s.Finish();
}

bool JunkChainLeavesRoomForDs64(CorrectionSession& s, std::uint64_t file_size) {
  if (s.ReadLe32(kFirstChunk) != chunkio::kJunk) return false;
  const std::uint32_t junk_size = s.ReadLe32(kFirstChunk + 4);
  return junk_size >= chunkio::kDs64FixedBytes && !JunkHidesAChunk(s, junk_size) &&
         ChainBehindJunkHoldsTheWave(s, file_size, junk_size);
}

void PromoteToRf64(CorrectionSession& s, std::uint64_t file_size) {
  const std::uint32_t junk_size = s.ReadLe32(kFirstChunk + 4);
  const auto id = [](chunkio::FOURCC code) {
    std::array<std::uint8_t, 4> bytes{};
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(code >> (8 * i));
    return bytes;
  };
  s.RequireSize(file_size);
  s.WriteField("form", FieldKind::kIdentifier, 0, id(chunkio::kRf64));
  s.WriteField("first chunk", FieldKind::kIdentifier, kFirstChunk, id(chunkio::kDs64));
  // No table, and no stale bytes where a reader might look for one. The JUNK chain's proof
  // (JunkChainLeavesRoomForDs64) showed that the chunk's data ends before the format and the
  // audio.
  constexpr std::uint32_t kBlock = 64 * 1024;
  const std::vector<std::uint8_t> zeros(std::min(junk_size, kBlock), 0);
  for (std::uint64_t done = 0; done < junk_size;) {
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(junk_size - done, kBlock));
    s.WriteField(nullptr, FieldKind::kSize64, chunkio::kDs64DataOffset + done,
                 std::span(zeros).first(n));
    done += n;
  }
  CorrectWideFile(s, file_size);
}

}  // namespace header
