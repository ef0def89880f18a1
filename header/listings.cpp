#include "header/listings.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "chunkio/chunk_reader.h"

namespace header {
namespace {

using chunkio::ChunkReader;
using chunkio::MMCKINFO;

// A RIFF file's numbers are printed as "%d": signed 32-bit, as its fields hold them. An RF64 or
// BW64 file's are its true 64-bit offsets and sizes.
std::string ChunkLine(const char* name, const MMCKINFO& record, const ChunkReader& reader) {
  char line[96];
  if (reader.HasWideForm()) {
    std::snprintf(line, sizeof line, "%s: Offset: %llu - Size %llu", name,
                  static_cast<unsigned long long>(record.data_offset64),
                  static_cast<unsigned long long>(record.size64));
  } else {
    std::snprintf(line, sizeof line, "%s: Offset: %d - Size %d", name,
                  static_cast<std::int32_t>(record.dwDataOffset),
                  static_cast<std::int32_t>(record.cksize));
  }
  return line;
}

std::string FieldLine(const char* field, std::int32_t value) {
  char line[64];
  std::snprintf(line, sizeof line, "fmt : %s: %d", field, value);
  return line;
}

// A search record for a RIFF form type or a LIST list type.
MMCKINFO TypedSearch(const char* type) {
  MMCKINFO record{};
  record.fccType = chunkio::StringToFourCC(type, chunkio::MMIO_TOUPPER);
  return record;
}

MMCKINFO ChunkSearch(const char* id) {
  MMCKINFO record{};
  record.ckid = chunkio::StringToFourCC(id, 0);
  return record;
}

// The wave format record's first 14 bytes, little-endian; fields the file does not reach are 0.
struct WaveFormat {
  std::uint16_t wFormatTag = 0;
  std::uint16_t nChannels = 0;
  std::uint32_t nSamplesPerSec = 0;
  std::uint32_t nAvgBytesPerSec = 0;
  std::uint16_t nBlockAlign = 0;
};
constexpr std::size_t kWaveFormatBytes = 14;

WaveFormat ReadWaveFormat(ChunkReader& reader, std::uint64_t chunk_size) {
  std::uint8_t bytes[kWaveFormatBytes] = {};
  const std::size_t wanted = chunk_size < kWaveFormatBytes ? chunk_size : kWaveFormatBytes;
  reader.Read({bytes, wanted});
  const auto u16 = [&](int at) { return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8); };
  const auto u32 = [&](int at) { return std::uint32_t{u16(at)} | std::uint32_t{u16(at + 2)} << 16; };
  return {u16(0), u16(2), u32(4), u32(8), u16(12)};
}

}  // namespace

void ListHeader(HeaderView& view) {
  constexpr LineList kList = LineList::kHeader;
  view.ClearLines(kList);
  ChunkReader reader = ChunkReader::Open(view.FilePath());

  reader.Seek(0);
  MMCKINFO riff = TypedSearch("RIFF");
  reader.Descend(riff, nullptr, chunkio::MMIO_FINDRIFF);
  view.AddLine(kList, ChunkLine("RIFF", riff, reader));

  riff = chunkio::DescendIntoWaveForm(reader);
  view.AddLine(kList, ChunkLine("WAVE", riff, reader));

  MMCKINFO sub = ChunkSearch("fmt ");
  reader.Descend(sub, &riff, chunkio::MMIO_FINDCHUNK);
  view.AddLine(kList, ChunkLine("fmt ", sub, reader));
  reader.Ascend(sub);

  sub = ChunkSearch("data");
  reader.Descend(sub, &riff, chunkio::MMIO_FINDCHUNK);
  view.AddLine(kList, ChunkLine("data ", sub, reader));

  riff = chunkio::DescendIntoWaveForm(reader);
  MMCKINFO info = TypedSearch("INFO");
  const bool found = reader.Descend(info, &riff, chunkio::MMIO_FINDLIST) == chunkio::ChunkResult::kOk;
  view.AddLine(kList, ChunkLine("info ", found ? info : MMCKINFO{}, reader));
  reader.Close();
}

void ListWaveFormat(HeaderView& view) {
  constexpr LineList kList = LineList::kWaveFormat;
  view.ClearLines(kList);
  ChunkReader reader = ChunkReader::Open(view.FilePath());
  const MMCKINFO riff = chunkio::DescendIntoWaveForm(reader);
  MMCKINFO fmt = ChunkSearch("fmt ");
  const bool found = reader.Descend(fmt, &riff, chunkio::MMIO_FINDCHUNK) == chunkio::ChunkResult::kOk;
  view.AddLine(kList, ChunkLine("fmt ", fmt, reader));

  const WaveFormat format = found ? ReadWaveFormat(reader, fmt.size64) : WaveFormat{};
  view.AddLine(kList, FieldLine("AvgBytesPerSec", static_cast<std::int32_t>(format.nAvgBytesPerSec)));
  view.AddLine(kList, FieldLine("BlockAlign", format.nBlockAlign));
  view.AddLine(kList, FieldLine("Channels", format.nChannels));
  view.AddLine(kList, FieldLine("SamplesPerSec", static_cast<std::int32_t>(format.nSamplesPerSec)));
  view.AddLine(kList, FieldLine("FormatTag", format.wFormatTag));
  reader.Close();
}

}  // namespace header
