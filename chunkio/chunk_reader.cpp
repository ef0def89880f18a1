#include "chunkio/chunk_reader.h"

#include <algorithm>
#include <cstring>

namespace chunkio {
namespace {

constexpr std::size_t kHeaderBytes = 8;
constexpr std::size_t kTypeBytes = 4;
constexpr std::size_t kReadAheadBytes = 64 * 1024;

bool HasType(FOURCC id) { return id == kRiff || id == kList; }

bool Matches(const MMCKINFO& found, FOURCC wanted_id, FOURCC wanted_type, unsigned flags) {
  if (flags & MMIO_FINDRIFF) return found.ckid == kRiff && found.fccType == wanted_type;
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
  const std::uint64_t limit =
      parent ? std::uint64_t{parent->dwDataOffset} + parent->cksize : file_end;

  std::uint64_t at = position_;
  for (;;) {
    // Each pass moves `at` forward by at least one header, so the loop is bounded.
    if (at >= limit || at >= file_end) break;
    Header header{};
    if (!ReadHeader(at, header)) break;
    if ((flags & kStopAtUnprintableId) && !IsPrintableFourCC(header.record.ckid)) break;
    record = header.record;
    if (Matches(record, wanted_id, wanted_type, flags)) {
      position_ = std::uint64_t{record.dwDataOffset} + (HasType(record.ckid) ? kTypeBytes : 0);
      return ChunkResult::kOk;
    }
    at = header.next;
  }
  position_ = at;
  return ChunkResult::kNotFound;
}

ChunkResult ChunkReader::Ascend(const MMCKINFO& record) {
  if (!IsOpen()) return ChunkResult::kNotOpen;
  position_ = ChunkEnd(record.dwDataOffset, record.cksize);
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
  ahead_.reset();
  ahead_size_ = 0;
}

bool ChunkReader::ReadHeader(std::uint64_t at, Header& header) {
  std::uint8_t bytes[kHeaderBytes + kTypeBytes];
  if (!ReadHeaderBytes(at, {bytes, kHeaderBytes})) return false;
  MMCKINFO& record = header.record;
  record.ckid = LoadLe32(bytes);
  record.cksize = LoadLe32(bytes + 4);
  std::uint64_t header_end = at + kHeaderBytes;
  if (HasType(record.ckid)) {
    if (!ReadHeaderBytes(header_end, {bytes + kHeaderBytes, kTypeBytes})) return false;
    record.fccType = LoadLe32(bytes + kHeaderBytes);
    header_end += kTypeBytes;
  }
  const std::uint64_t data_offset = at + kHeaderBytes;
  if (data_offset > UINT32_MAX) return false;
  record.dwDataOffset = static_cast<std::uint32_t>(data_offset);
  header.next = ChunkEnd(data_offset, record.cksize);
  // An empty chunk: the next header follows at once, as in a run of zero bytes.
  empty_chunk_end_ = (record.cksize == 0 && !HasType(record.ckid)) ? header_end : UINT64_MAX;
  return true;
}

bool ChunkReader::ReadHeaderBytes(std::uint64_t at, std::span<std::uint8_t> out) {
  const bool back_to_back = at == empty_chunk_end_;
  if (!back_to_back) return source_->ReadAt(at, out) == out.size();

  const bool cached = at >= ahead_start_ && at + out.size() <= ahead_start_ + ahead_size_;
  if (!cached) {
    if (!ahead_) ahead_ = std::make_unique_for_overwrite<std::uint8_t[]>(kReadAheadBytes);
    // Never asks for bytes beyond the end: a read there costs a call that returns nothing.
    const std::uint64_t end = source_->Size();
    const std::uint64_t left = end > at ? end - at : 0;
    const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(kReadAheadBytes, left));
    ahead_size_ = source_->ReadAt(at, {ahead_.get(), wanted});
    ahead_start_ = at;
    if (ahead_size_ < out.size()) return false;
  }
  std::memcpy(out.data(), ahead_.get() + (at - ahead_start_), out.size());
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
