#pragma once
// The chunk reader: walks the chunks of a RIFF file the way the header tools expect.
//
// Positions are 64-bit and every step of a search moves forward by at least one 8-byte header,
// so no size field can make a walk wrap around or loop: a walk ends after at most
// (file size / 8) headers. A walk reads chunk headers only, never the data they describe.
//
// RF64 and BW64 files (past 4 GiB) are read too: their form is found like a RIFF form, and a
// 32-bit size field that holds 0xFFFFFFFF takes its true size from the file's ds64 chunk.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "chunkio/block_reader.h"
#include "chunkio/byte_source.h"
#include "chunkio/ds64.h"
#include "chunkio/fourcc.h"

namespace chunkio {

// A chunk record. For RIFF and LIST chunks dwDataOffset is the offset of the type code and
// cksize counts the type code.
struct MMCKINFO {
  FOURCC ckid = 0;
  std::uint32_t cksize = 0;  // the size field as the file holds it
  FOURCC fccType = 0;
  std::uint32_t dwDataOffset = 0;
  std::uint32_t dwFlags = 0;
  // Ours: the chunk's true size and data offset. In a RIFF file they equal cksize and
  // dwDataOffset; in an RF64/BW64 file the size may come from ds64 and the offset may pass
  // 4 GiB (dwDataOffset then holds 0xFFFFFFFF).
  std::uint64_t size64 = 0;
  std::uint64_t data_offset64 = 0;
};

// Search flags for Descend.
inline constexpr unsigned MMIO_FINDCHUNK = 0x0010;  // identifier == record.ckid
inline constexpr unsigned MMIO_FINDRIFF = 0x0020;   // "RIFF" with form type == record.fccType
inline constexpr unsigned MMIO_FINDLIST = 0x0040;   // "LIST" with list type == record.fccType
// Ours: end the search at the first identifier that is not four printable ASCII characters.
// A walk that has strayed into audio then stops at once instead of reading samples as headers.
inline constexpr unsigned kStopAtUnprintableId = 0x0100'0000;

enum class ChunkResult { kOk = 0, kNotFound, kNotOpen };

class ChunkReader {
 public:
  // Opens `path` read-only. A reader whose file could not be opened fails every call.
  static ChunkReader Open(const std::string& path);
  // Reads through `source`, which the caller keeps open for the reader's lifetime.
  explicit ChunkReader(const ByteSource& source);

  bool IsOpen() const { return source_ != nullptr; }
  // The file starts with "RF64" or "BW64" (known once a walk has read its first header).
  bool HasWideForm() const { return wide_form_; }
  // Its ds64 chunk, when it has one.
  const std::optional<Ds64>& ds64() const { return ds64_; }
  std::uint64_t Position() const { return position_; }

  // Moves to an absolute position; returns false when the reader is not open.
  bool Seek(std::uint64_t position);

  // Searches forward from the current position for the chunk that `flags` and `record` name
  // (with no search flag: the next chunk, whatever it is). With a parent the search ends at the
  // parent's end; a header that starts before that end is still read. On success fills `record`
  // and leaves the position at the chunk's data (behind the type code for RIFF and LIST). On
  // failure `record` holds the last header read, if any. The search also fails at a truncated
  // header and at a chunk whose data offset a 32-bit record cannot hold.
  ChunkResult Descend(MMCKINFO& record, const MMCKINFO* parent, unsigned flags);

  // Moves to the end of the chunk `record` describes, its pad byte included.
  ChunkResult Ascend(const MMCKINFO& record);

  // Reads up to buffer.size() bytes at the position and moves past them; returns the count,
  // or -1 when the reader is not open.
  long Read(std::span<std::uint8_t> buffer);

  void Close();

 private:
  struct Header {
    MMCKINFO record;
    std::uint64_t type_bytes;  // 4 behind a RIFF, LIST or RF64 header, else 0
    std::uint64_t next;        // where the chunk behind this one starts
  };

  ChunkReader() = default;
  void ReadForm(FOURCC first_id);
  std::uint64_t TrueSize(std::uint64_t at, FOURCC id, std::uint32_t size_field) const;
  bool ReadHeader(std::uint64_t at, Header& header);
  bool ReadHeaderBytes(std::uint64_t at, std::span<std::uint8_t> out);

  std::unique_ptr<ByteSource> owned_;
  const ByteSource* source_ = nullptr;
  std::uint64_t position_ = 0;
  bool wide_form_ = false;
  std::optional<Ds64> ds64_;

  // Read-ahead, used only while a walk steps from one empty chunk to the next header (a run of
  // zero bytes, such as silence read as headers); an ordinary walk reads each header alone.
  std::unique_ptr<BlockReader> ahead_;  // made on first use
  std::uint64_t empty_chunk_end_ = UINT64_MAX;
};

// Seeks to the start and searches, without parent, for the RIFF chunk of form type "WAVE".
// Returns its record (as the search left it) and leaves the position behind the form type.
MMCKINFO DescendIntoWaveForm(ChunkReader& reader);

// The offset behind a chunk of `size` data bytes that start at `data_offset`: chunks occupy an
// even number of bytes.
constexpr std::uint64_t ChunkEnd(std::uint64_t data_offset, std::uint32_t size) {
  return data_offset + size + (size % 2);
}
// The same for a 64-bit size; a size no file can hold ends at UINT64_MAX instead of wrapping.
constexpr std::uint64_t ChunkEnd64(std::uint64_t data_offset, std::uint64_t size) {
  const std::uint64_t padded = size + (size % 2);
  if (padded < size || padded > UINT64_MAX - data_offset) return UINT64_MAX;
  return data_offset + padded;
}
// The end of a chunk's data as a parent's limit, without its pad byte.
constexpr std::uint64_t DataEnd64(const MMCKINFO& record) {
  return record.size64 > UINT64_MAX - record.data_offset64 ? UINT64_MAX
                                                            : record.data_offset64 + record.size64;
}

}  // namespace chunkio
