// The chunk reader driven by the input. The first bytes are a program of reader calls, the rest
// is the file, served from memory:
//
//   byte 0       number of calls (0..31)
//   byte 1       the size the source reports: bits 0-1 choose the true length, more than the
//                bytes it can serve (a file that shrank, or a read error), less, or a size past
//                4 GiB; bits 2-7 tune the amount
//   3 per call   operation, argument, argument
//   the rest     the file
//
// Checked: the calls never crash or hang; a search reads at most three times per 8 bytes it
// passes (a header, its type code, one look behind an odd chunk: no size field makes it loop or
// crawl); what a successful Descend reports is a header that lies in the file and in the
// parent, matches the search and leaves the position where the header says; Read and Ascend
// move the position by what they say; a closed reader refuses every call.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "chunkio/byte_source.h"
#include "chunkio/chunk_reader.h"
#include "chunkio/fourcc.h"
#include "fuzz/fuzz_support.h"

namespace {

using chunkio::ChunkReader;
using chunkio::ChunkResult;
using chunkio::FOURCC;
using chunkio::MMCKINFO;

class MemorySource final : public chunkio::ByteSource {
 public:
  MemorySource(std::span<const std::uint8_t> bytes, std::uint64_t reported_size)
      : bytes_(bytes), reported_size_(reported_size) {}

  std::uint64_t Size() const override { return reported_size_; }

  std::size_t ReadAt(std::uint64_t position, std::span<std::uint8_t> buffer) const override {
    ++reads_;
    if (position >= bytes_.size()) return 0;
    const std::size_t n = std::min<std::uint64_t>(buffer.size(), bytes_.size() - position);
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(position), n, buffer.begin());
    return n;
  }

  std::uint64_t reads() const { return reads_; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::uint64_t reported_size_;
  mutable std::uint64_t reads_ = 0;
};

constexpr FOURCC kWanted[] = {
    chunkio::kData, chunkio::kFmt, chunkio::kWave, chunkio::kInfo, chunkio::kList, chunkio::kRiff,
    chunkio::MakeFourCC('J', 'U', 'N', 'K'), 0, chunkio::MakeFourCC(' ', ' ', ' ', ' '),
    chunkio::MakeFourCC('\xff', '\xff', '\xff', '\xff')};

std::uint64_t ReportedSize(std::uint8_t mode, std::uint64_t length) {
  const std::uint64_t amount = mode >> 2;
  switch (mode & 3) {
    case 0: return length;
    case 1: return length + 1 + amount * 37;
    case 2: return length > amount ? length - amount : 0;
    default: return 0xFFFF'FFFFull + amount * 8191;
  }
}

std::uint64_t SeekTarget(std::uint8_t a, std::uint8_t b, std::uint64_t size) {
  const std::uint64_t value = std::uint64_t{a} << 8 | b;
  switch (a >> 5) {
    case 7: {
      constexpr std::uint64_t kFar[] = {0xFFFF'FFF0ull, 0xFFFF'FFFFull, 0x1'0000'0000ull,
                                        0x1'0000'0008ull, UINT64_MAX - 8, UINT64_MAX};
      return kFar[b % std::size(kFar)];
    }
    case 6: return size > (b & 15) ? size - (b & 15) : 0;
    default: return value % (size + 16);
  }
}

// RIFF and LIST headers carry a type; so does an RF64/BW64 form at the start of the file.
bool HasType(FOURCC id, std::uint64_t at) {
  return id == chunkio::kRiff || id == chunkio::kList || (at == 0 && chunkio::IsWideForm(id));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t calls = data[0] % 32;
  const std::size_t program = 2 + 3 * calls;
  if (size < program) return 0;
  const std::span<const std::uint8_t> file(data + program, size - program);
  const MemorySource source(file, ReportedSize(data[1], file.size()));
  const std::uint64_t file_end = source.Size();
  const std::uint64_t readable_end = std::min<std::uint64_t>(file_end, file.size());

  ChunkReader reader(source);
  bool open = true;
  std::vector<MMCKINFO> found;  // chunks descended into, innermost last
  MMCKINFO last{};              // what the last Descend left in its record

  for (std::size_t call = 0; call < calls; ++call) {
    const std::uint8_t op = data[2 + 3 * call];
    const std::uint8_t a = data[3 + 3 * call];
    const std::uint8_t b = data[4 + 3 * call];
    const std::uint64_t start = reader.Position();

    switch (op % 8) {
      case 0:
      case 1: {  // Seek
        const std::uint64_t target = SeekTarget(a, b, file_end);
        FUZZ_CHECK(reader.Seek(target) == open);
        if (open) FUZZ_CHECK(reader.Position() == target);
        break;
      }
      case 2:
      case 3:
      case 4: {  // Descend
        static constexpr unsigned kSearch[] = {0, chunkio::MMIO_FINDCHUNK, chunkio::MMIO_FINDRIFF,
                                               chunkio::MMIO_FINDLIST};
        unsigned flags = kSearch[a & 3];
        if (a & 4) flags |= chunkio::kStopAtUnprintableId;
        const MMCKINFO* parent = nullptr;
        switch ((a >> 3) & 3) {
          case 1: parent = found.empty() ? nullptr : &found.back(); break;
          case 2: parent = &last; break;
          default: break;
        }
        const MMCKINFO parent_copy = parent ? *parent : MMCKINFO{};
        MMCKINFO record{};
        const FOURCC wanted = kWanted[(a >> 5) % std::size(kWanted)];
        (flags & (chunkio::MMIO_FINDRIFF | chunkio::MMIO_FINDLIST) ? record.fccType : record.ckid) =
            wanted;

        const std::uint64_t reads_before = source.reads();
        const ChunkResult result = reader.Descend(record, parent, flags);
        const std::uint64_t reads = source.reads() - reads_before;
        last = record;

        if (!open) {
          FUZZ_CHECK(result == ChunkResult::kNotOpen);
          break;
        }
        FUZZ_CHECK(result != ChunkResult::kNotOpen);
        // A walk passes at most one header per 8 bytes of readable file, and each header costs
        // at most three reads (the header, a list's type, the look for the next header behind
        // an odd chunk whose writer may have left the pad byte out).
        const std::uint64_t passable = readable_end > start ? readable_end - start : 0;
        // The first header of the file also reads ds64 when the file is RF64 or BW64.
        const std::uint64_t ds64_reads = start == 0 ? 1 + chunkio::kMaxDs64TableEntries : 0;
        FUZZ_CHECK(reads <= 3 * (passable / 8 + 1) + ds64_reads);
        FUZZ_CHECK(reader.Position() >= start);

        if (result == ChunkResult::kOk) {
          const std::uint64_t header_start = std::uint64_t{record.dwDataOffset} - 8;
          const std::uint64_t header_end = std::uint64_t{record.dwDataOffset} +
                                           (HasType(record.ckid, header_start) ? 4 : 0);
          FUZZ_CHECK(record.dwDataOffset >= 8);
          FUZZ_CHECK(header_start >= start);
          FUZZ_CHECK(header_end <= file.size());  // every header byte was read
          FUZZ_CHECK(reader.Position() == header_end);
          if (parent)
            FUZZ_CHECK(header_start < chunkio::DataEnd64(parent_copy));
          if (flags & chunkio::kStopAtUnprintableId)
            FUZZ_CHECK(chunkio::IsPrintableFourCC(record.ckid));
          if (flags & chunkio::MMIO_FINDRIFF)
            FUZZ_CHECK((record.ckid == chunkio::kRiff || chunkio::IsWideForm(record.ckid)) &&
                       record.fccType == wanted);
          else if (flags & chunkio::MMIO_FINDLIST)
            FUZZ_CHECK(record.ckid == chunkio::kList && record.fccType == wanted);
          else if (flags & chunkio::MMIO_FINDCHUNK)
            FUZZ_CHECK(record.ckid == wanted);
          // The identifier and size are the file's bytes at the header.
          FUZZ_CHECK(chunkio::LoadLe32(&file[header_start]) == record.ckid);
          FUZZ_CHECK(chunkio::LoadLe32(&file[header_start + 4]) == record.cksize);
          // The true size is the field's, save where an RF64/BW64 file's ds64 stands in for it.
          FUZZ_CHECK(record.data_offset64 == record.dwDataOffset);
          if (record.size64 != record.cksize) {
            FUZZ_CHECK(record.cksize == chunkio::kSizeInDs64 && reader.HasWideForm() && reader.ds64());
          }
          if (found.size() < 8) found.push_back(record);
        }
        break;
      }
      case 5: {  // Ascend out of the innermost chunk, or the last record seen
        const MMCKINFO record = found.empty() ? last : found.back();
        if (!found.empty()) found.pop_back();
        const ChunkResult result = reader.Ascend(record);
        FUZZ_CHECK(result == (open ? ChunkResult::kOk : ChunkResult::kNotOpen));
        if (open) FUZZ_CHECK(reader.Position() == chunkio::ChunkEnd64(record.data_offset64, record.size64));
        break;
      }
      case 6: {  // Read
        std::vector<std::uint8_t> buffer(std::size_t{a} << (b & 7));
        const long n = reader.Read(buffer);
        if (!open) {
          FUZZ_CHECK(n == -1);
          break;
        }
        FUZZ_CHECK(n >= 0 && static_cast<std::size_t>(n) <= buffer.size());
        FUZZ_CHECK(reader.Position() == start + static_cast<std::uint64_t>(n));
        if (n > 0)
          FUZZ_CHECK(std::equal(buffer.begin(), buffer.begin() + n,
                                file.begin() + static_cast<std::ptrdiff_t>(start)));
        break;
      }
      default:  // Close, now and then
        if (a == 0xC5) {
          reader.Close();
          open = false;
          FUZZ_CHECK(!reader.IsOpen());
        }
        break;
    }
  }
  return 0;
}
