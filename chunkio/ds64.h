#pragma once
// RF64 and BW64: wave files past 4 GiB. They start with "RF64" or "BW64" instead of "RIFF"; a
// 32-bit size field that holds 0xFFFFFFFF defers to the "ds64" chunk right behind "WAVE", which
// holds the RIFF size, the data size and the sample count in 64 bits, and a table of the sizes
// of other chunks past 4 GiB.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "chunkio/byte_source.h"
#include "chunkio/fourcc.h"

namespace chunkio {

inline constexpr FOURCC kRf64 = MakeFourCC('R', 'F', '6', '4');
inline constexpr FOURCC kBw64 = MakeFourCC('B', 'W', '6', '4');
inline constexpr FOURCC kDs64 = MakeFourCC('d', 's', '6', '4');
inline constexpr FOURCC kJunk = MakeFourCC('J', 'U', 'N', 'K');

// What a 32-bit size field holds when the true size is in ds64.
inline constexpr std::uint32_t kSizeInDs64 = 0xFFFF'FFFF;

// The ds64 chunk's place: its header right behind "WAVE", its fields behind that.
inline constexpr std::uint64_t kDs64HeaderOffset = 12;
inline constexpr std::uint64_t kDs64DataOffset = kDs64HeaderOffset + 8;
inline constexpr std::uint64_t kDs64RiffSizeOffset = kDs64DataOffset;
inline constexpr std::uint64_t kDs64DataSizeOffset = kDs64DataOffset + 8;
inline constexpr std::uint64_t kDs64SampleCountOffset = kDs64DataOffset + 16;
inline constexpr std::uint64_t kDs64TableLengthOffset = kDs64DataOffset + 24;
// riffSize, dataSize, sampleCount (64 bits each) and tableLength (32 bits).
inline constexpr std::uint32_t kDs64FixedBytes = 28;

// The table entries read at most: real files list one or two chunks; a garbled length must not
// make a reader allocate or read without bound.
inline constexpr std::uint32_t kMaxDs64TableEntries = 64;

constexpr bool IsWideForm(FOURCC id) { return id == kRf64 || id == kBw64; }

struct Ds64 {
  std::uint32_t chunk_size = 0;  // the ds64 chunk's own size field
  std::uint64_t riff_size = 0;
  std::uint64_t data_size = 0;
  std::uint64_t sample_count = 0;
  std::uint32_t table_length = 0;
  std::vector<std::pair<FOURCC, std::uint64_t>> table;  // the entries that lie in the chunk

  // The 64-bit size of a chunk whose 32-bit field holds kSizeInDs64, if ds64 gives it.
  std::optional<std::uint64_t> SizeOf(FOURCC id) const;
};

constexpr std::uint64_t LoadLe64(const std::uint8_t* p) {
  return std::uint64_t{LoadLe32(p)} | std::uint64_t{LoadLe32(p + 4)} << 32;
}

// The ds64 chunk of an RF64/BW64 file, when "ds64" stands right behind "WAVE" and holds at least
// its fixed fields. Does not look at the file's first four bytes.
std::optional<Ds64> ReadDs64(const ByteSource& source);

}  // namespace chunkio
