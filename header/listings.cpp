#include "header/listings.h"

#include <cstdio>
#include <optional>

#include "chunkio/chunk_reader.h"

namespace header {
namespace {

using chunkio::ChunkReader;
using chunkio::ChunkResult;
using chunkio::MMCKINFO;

constexpr std::uint64_t kTypeBytes = 4;

ListedChunk Listed(const char* id, const MMCKINFO& record) {
  return {id, record.data_offset64, record.size64};
}

// The file's first chunk, and the chunk that the searches for "fmt ", "data" and the INFO list
// run in.
struct Form {
  bool riff = false;  // the file starts with a whole "RIFF", "RF64" or "BW64" header
  bool wave = false;  // ... of form type "WAVE"
  MMCKINFO first{};   // as its header states it
  MMCKINFO bound{};   // where the searches end
  std::uint64_t behind_type = 0;
};

// A file of 8 to 11 bytes: a RIFF header without room for its form type, which the search does
// not take as a chunk. It still states its size, and the listing shows it.
Form ReadCutOffForm(ChunkReader& reader) {
  Form form;
  std::uint8_t header[8];
  reader.Seek(0);
  if (reader.Read(header) != static_cast<long>(sizeof header)) return form;
  const chunkio::FOURCC id = chunkio::LoadLe32(header);
  if (id != chunkio::kRiff && !chunkio::IsWideForm(id)) return form;
  form.riff = true;
  form.first.ckid = id;
  form.first.cksize = chunkio::LoadLe32(header + 4);
  form.first.dwDataOffset = 8;
  form.first.data_offset64 = 8;
  form.first.size64 = form.first.cksize;
  return form;
}

Form ReadForm(ChunkReader& reader) {
  Form form;
  reader.Seek(0);
  // With no search flag Descend takes the next chunk, whatever it is: here the file's first.
  if (reader.Descend(form.first, nullptr, 0) != ChunkResult::kOk) return ReadCutOffForm(reader);
  form.riff = form.first.ckid == chunkio::kRiff || chunkio::IsWideForm(form.first.ckid);
  form.wave = form.riff && form.first.fccType == chunkio::kWave;
  form.behind_type = form.first.data_offset64 + kTypeBytes;
  form.bound = form.first;
  // A size that cannot even hold the form type is the mark of a recorder cut off before it
  // wrote the size, not a limit: bounded by it, the searches would find none of the chunks
  // that are there. The file's end bounds them instead.
  if (form.first.size64 < kTypeBytes) form.bound.size64 = UINT64_MAX;
  return form;
}

// Searches the form from `from` for the chunk or list that `flags` and `wanted` name.
std::optional<MMCKINFO> Search(ChunkReader& reader, const Form& form, std::uint64_t from, MMCKINFO wanted,
                               unsigned flags) {
  if (!form.wave) return std::nullopt;
  reader.Seek(from);
  if (reader.Descend(wanted, &form.bound, flags) != ChunkResult::kOk) return std::nullopt;
  return wanted;
}

ListedChunk Listed(const char* id, const std::optional<MMCKINFO>& found) {
  return found ? Listed(id, *found) : ListedChunk{id};
}

MMCKINFO ChunkId(chunkio::FOURCC id) {
  MMCKINFO record{};
  record.ckid = id;
  return record;
}

MMCKINFO ListType(chunkio::FOURCC type) {
  MMCKINFO record{};
  record.fccType = type;
  return record;
}

// A RIFF file's numbers are printed as "%d": signed 32-bit, as its fields hold them. An RF64 or
// BW64 file's are its true 64-bit offsets and sizes.
std::string ChunkLine(const char* name, const ListedChunk& chunk, bool wide) {
  char line[96];
  if (wide) {
    std::snprintf(line, sizeof line, "%s: Offset: %llu - Size %llu", name,
                  static_cast<unsigned long long>(chunk.offset),
                  static_cast<unsigned long long>(chunk.size));
  } else {
    std::snprintf(line, sizeof line, "%s: Offset: %d - Size %d", name,
                  static_cast<std::int32_t>(static_cast<std::uint32_t>(chunk.offset)),
                  static_cast<std::int32_t>(static_cast<std::uint32_t>(chunk.size)));
  }
  return line;
}

// The lines name the chunks as the window always has: "fmt " and "data " with their space.
constexpr const char* kHeaderLineNames[] = {"RIFF", "WAVE", "fmt ", "data ", "info "};

// The format record's first 14 bytes, little-endian: tag, channels, rate, bytes per second,
// block alignment.
constexpr std::size_t kWaveFormatBytes = 14;

}  // namespace

HeaderListing ReadHeaderListing(const std::string& path) {
  HeaderListing listing;
  listing.chunks = {ListedChunk{"RIFF"}, {"WAVE"}, {"fmt"}, {"data"}, {"info"}};
  ChunkReader reader = ChunkReader::Open(path);
  const Form form = ReadForm(reader);
  listing.wide = reader.HasWideForm();
  if (form.riff) listing.chunks[0] = Listed("RIFF", form.first);
  if (form.wave) listing.chunks[1] = Listed("WAVE", form.first);

  const auto fmt = Search(reader, form, form.behind_type, ChunkId(chunkio::kFmt), chunkio::MMIO_FINDCHUNK);
  // The data chunk is looked for behind "fmt ", where a wave file keeps it; without a "fmt "
  // chunk there is nothing to be behind, and the search starts where that one did.
  const std::uint64_t data_from = fmt ? chunkio::ChunkEnd64(fmt->data_offset64, fmt->size64) : form.behind_type;
  const auto data = Search(reader, form, data_from, ChunkId(chunkio::kData), chunkio::MMIO_FINDCHUNK);
  // A cut-off recording's size fields bound nothing: a walk that strays into its audio stops at
  // the first identifier that is not text, instead of reading seconds of silence as headers.
  const auto info = Search(reader, form, form.behind_type, ListType(chunkio::kInfo),
                           chunkio::MMIO_FINDLIST | chunkio::kStopAtUnprintableId);
  listing.chunks[2] = Listed("fmt", fmt);
  listing.chunks[3] = Listed("data", data);
  listing.chunks[4] = Listed("info", info);
  reader.Close();
  return listing;
}

WaveFormatListing ReadWaveFormatListing(const std::string& path) {
  WaveFormatListing listing;
  ChunkReader reader = ChunkReader::Open(path);
  const Form form = ReadForm(reader);
  listing.wide = reader.HasWideForm();
  const auto fmt = Search(reader, form, form.behind_type, ChunkId(chunkio::kFmt), chunkio::MMIO_FINDCHUNK);
  listing.fmt = Listed("fmt", fmt);

  std::uint8_t bytes[kWaveFormatBytes] = {};
  std::size_t held = 0;  // the bytes the chunk holds and the file has
  if (fmt) {
    const std::size_t wanted = listing.fmt.size < kWaveFormatBytes ? listing.fmt.size : kWaveFormatBytes;
    const long read = reader.Read({bytes, wanted});
    held = read > 0 ? static_cast<std::size_t>(read) : 0;
  }
  // A field is only read when the chunk holds it whole: half a field is no value the file states.
  const auto field = [&](std::size_t at, std::size_t width) {
    std::uint32_t value = 0;
    if (at + width > held) return value;
    for (std::size_t i = width; i-- > 0;) value = value << 8 | bytes[at + i];
    return value;
  };
  listing.fields = {{{"AvgBytesPerSec", field(8, 4)},
                     {"BlockAlign", field(12, 2)},
                     {"Channels", field(2, 2)},
                     {"SamplesPerSec", field(4, 4)},
                     {"FormatTag", field(0, 2)}}};
  reader.Close();
  return listing;
}

std::vector<std::string> HeaderLines(const HeaderListing& listing) {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < listing.chunks.size(); ++i)
    lines.push_back(ChunkLine(kHeaderLineNames[i], listing.chunks[i], listing.wide));
  return lines;
}

std::vector<std::string> WaveFormatLines(const WaveFormatListing& listing) {
  std::vector<std::string> lines = {ChunkLine("fmt ", listing.fmt, listing.wide)};
  for (const WaveFormatListing::Field& field : listing.fields) {
    char line[64];
    // Printed as "%d", as the window always has: a rate past 2^31 shows negative.
    std::snprintf(line, sizeof line, "fmt : %s: %d", field.name, static_cast<std::int32_t>(field.value));
    lines.push_back(line);
  }
  return lines;
}

void ListHeader(HeaderView& view) {
  view.ClearLines(LineList::kHeader);
  for (const std::string& line : HeaderLines(ReadHeaderListing(view.FilePath())))
    view.AddLine(LineList::kHeader, line);
}

void ListWaveFormat(HeaderView& view) {
  view.ClearLines(LineList::kWaveFormat);
  for (const std::string& line : WaveFormatLines(ReadWaveFormatListing(view.FilePath())))
    view.AddLine(LineList::kWaveFormat, line);
}

}  // namespace header
