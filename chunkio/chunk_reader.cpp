#include "chunkio/chunk_reader.h"

#include <algorithm>
#include <cstring>

#include "chunkio/next_chunk.h"

namespace chunkio {
namespace {

constexpr std::size_t kHeaderBytes = 8;
constexpr std::size_t kTypeBytes = 4;

// RIFF and LIST chunks carry a type code; so does the RF64/BW64 form at the start of a file.
bool HasType(FOURCC id, std::uint64_t at) {
  return id == kRiff || id == kList || (at == 0 && IsWideForm(id));
}

bool Matches(const MMCKINFO& found, FOURCC wanted_id, FOURCC wanted_type, unsigned flags) {
  if (flags & MMIO_FINDRIFF)
    return (found.ckid == kRiff || IsWideForm(found.ckid)) && found.fccType == wanted_type;
  if (flags & MMIO_FINDLIST) return found.ckid == kList && found.fccType == wanted_type;
  if (flags & MMIO_FINDCHUNK) return found.ckid == wanted_id;
  return true;
}

}  // namespace

ChunkReader ChunkReader::Open(const std::string& path) {
  ChunkReader reader;
  reader.owned_ = OpenReadOnlyFile(path);
  reader.source_ = reader.owned_.get();
  return reader;
}

ChunkReader::ChunkReader(const ByteSource& source) : source_(&source) {}

void ChunkReader::ReadForm(FOURCC first_id) {
  wide_form_ = chunkio::IsWideForm(first_id);
  ds64_ = wide_form_ ? ReadDs64(*source_) : std::nullopt;
}

std::uint64_t ChunkReader::TrueSize(std::uint64_t at, FOURCC id, std::uint32_t size_field) const {
  if (!ds64_ || size_field != kSizeInDs64) return size_field;
  if (at == 0 && chunkio::IsWideForm(id)) return ds64_->riff_size;
  return ds64_->SizeOf(id).value_or(size_field);
}

bool ChunkReader::Seek(std::uint64_t position) {
  if (!IsOpen()) return false;
  position_ = position;
  return true;
}

ChunkResult ChunkReader::Descend(MMCKINFO& record, const MMCKINFO* parent, unsigned flags) {
  if (!IsOpen()) return ChunkResult::kNotOpen;
  const FOURCC wanted_id = record.ckid;
  const FOURCC wanted_type = record.fccType;
  const std::uint64_t file_end = source_->Size();
  const std::uint64_t limit = parent ? DataEnd64(*parent) : file_end;

  std::uint64_t at = position_;
  for (;;) {
    // Each pass moves `at` forward by at least one header, so the loop is bounded.
    if (at >= limit || at >= file_end) break;
    Header header{};
    if (!ReadHeader(at, header)) break;
    if ((flags & kStopAtUnprintableId) && !IsPrintableFourCC(header.record.ckid)) break;
    record = header.record;
    if (Matches(record, wanted_id, wanted_type, flags)) {
      position_ = record.data_offset64 + header.type_bytes;
      return ChunkResult::kOk;
    }
    at = header.next;
  }
  position_ = at;
  return ChunkResult::kNotFound;
}

ChunkResult ChunkReader::Ascend(const MMCKINFO& record) {
  if (!IsOpen()) return ChunkResult::kNotOpen;
  position_ = ChunkEnd64(record.data_offset64, record.size64);
  return ChunkResult::kOk;
}

long ChunkReader::Read(std::span<std::uint8_t> buffer) {
  if (!IsOpen()) return -1;
  const std::size_t n = source_->ReadAt(position_, buffer);
  position_ += n;
  return static_cast<long>(n);
}

void ChunkReader::Close() {
  owned_.reset();
  source_ = nullptr;
  ds64_.reset();
  ahead_.reset();
}

bool ChunkReader::ReadHeader(std::uint64_t at, Header& header) {
  std::uint8_t bytes[kHeaderBytes + kTypeBytes];
  if (!ReadHeaderBytes(at, {bytes, kHeaderBytes})) return false;
  MMCKINFO& record = header.record;
  record.ckid = LoadLe32(bytes);
  record.cksize = LoadLe32(bytes + 4);
  // Every walk starts with the file's first header, which tells the form.
  if (at == 0) ReadForm(record.ckid);
  std::uint64_t header_end = at + kHeaderBytes;
  const bool typed = HasType(record.ckid, at);
  header.type_bytes = typed ? kTypeBytes : 0;
  if (typed) {
    if (!ReadHeaderBytes(header_end, {bytes + kHeaderBytes, kTypeBytes})) return false;
    record.fccType = LoadLe32(bytes + kHeaderBytes);
    header_end += kTypeBytes;
  }
  const std::uint64_t data_offset = at + kHeaderBytes;
  // A RIFF record holds 32-bit offsets only; past 4 GiB a file must be RF64 or BW64.
  if (data_offset > UINT32_MAX && !wide_form_) return false;
  record.dwDataOffset = static_cast<std::uint32_t>(std::min<std::uint64_t>(data_offset, UINT32_MAX));
  record.data_offset64 = data_offset;
  record.size64 = TrueSize(at, record.ckid, record.cksize);
  // An odd chunk whose writer left the pad byte out leads right behind its data.
  // One read serves both places it may be asked about.
  std::uint8_t behind[kHeaderBytes + 1];
  std::size_t behind_bytes = 0;
  const std::uint64_t unpadded = data_offset + record.size64;
  header.next = NextChunkAt(data_offset, record.size64, [&](std::uint64_t place) {
    if (behind_bytes == 0) behind_bytes = source_->ReadAt(unpadded, behind) + 1;  // 0: not read
    const std::size_t from = static_cast<std::size_t>(place - unpadded);
    return behind_bytes - 1 >= from + kHeaderBytes &&
           IsWholeChunkHeader(behind + from, place, source_->Size());
  });
  // An empty chunk: the next header follows at once, as in a run of zero bytes.
  empty_chunk_end_ = (record.size64 == 0 && !typed) ? header_end : UINT64_MAX;
  return true;
}

bool ChunkReader::ReadHeaderBytes(std::uint64_t at, std::span<std::uint8_t> out) {
  const bool back_to_back = at == empty_chunk_end_;
  if (!back_to_back) return source_->ReadAt(at, out) == out.size();

  if (!ahead_) ahead_ = std::make_unique<BlockReader>(*source_);
  const std::uint8_t* bytes = ahead_->Forward(at, out.size());
  if (!bytes) return false;
  std::memcpy(out.data(), bytes, out.size());
  return true;
}

MMCKINFO DescendIntoWaveForm(ChunkReader& reader) {
  reader.Seek(0);
  MMCKINFO riff{};
  riff.fccType = StringToFourCC("WAVE", MMIO_TOUPPER);
  reader.Descend(riff, nullptr, MMIO_FINDRIFF);
  return riff;
}

}  // namespace chunkio
