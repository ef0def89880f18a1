/*
 * Parses the ds64 chunk into a Ds64 record once; later size lookups use that record alone.
 */
#include "chunkio/ds64.h"

#include <algorithm>

namespace chunkio {

// The data size comes from its own field, so a table entry for "data" is ignored; of duplicate
// entries the first counts.
std::optional<std::uint64_t> Ds64::SizeOf(FOURCC id) const {
  if (id == kData) return data_size;
  for (const auto& [entry_id, size] : table)
    if (entry_id == id) return size;
  return std::nullopt;
}

std::optional<Ds64> ReadDs64(const ByteSource& source) {
  constexpr std::size_t kEntryBytes = 12;
  std::uint8_t fixed[8 + kDs64FixedBytes];
  if (source.ReadAt(kDs64HeaderOffset, fixed) != sizeof fixed) return std::nullopt;
  if (LoadLe32(fixed) != kDs64 || LoadLe32(fixed + 4) < kDs64FixedBytes) return std::nullopt;
  Ds64 ds64;
  ds64.chunk_size = LoadLe32(fixed + 4);
  ds64.riff_size = LoadLe64(fixed + 8);
  ds64.data_size = LoadLe64(fixed + 16);
  ds64.sample_count = LoadLe64(fixed + 24);
  ds64.table_length = LoadLe32(fixed + 32);

  // The check above keeps this subtraction from wrapping. A chunk size of 52 leaves 24 bytes, room
  // for 2 entries.
  const std::uint32_t room = (ds64.chunk_size - kDs64FixedBytes) / kEntryBytes;
  const std::uint32_t entries = std::min({ds64.table_length, room, kMaxDs64TableEntries});
  std::uint64_t at = kDs64DataOffset + kDs64FixedBytes;
  for (std::uint32_t i = 0; i < entries; ++i, at += kEntryBytes) {
    std::uint8_t entry[kEntryBytes];
    // A file cut short keeps the entries read so far.
    if (source.ReadAt(at, entry) != kEntryBytes) break;
    ds64.table.emplace_back(LoadLe32(entry), LoadLe64(entry + 4));
  }
  return ds64;
}

}  // namespace chunkio
