#include "header/chunk_chain.h"

#include "chunkio/chunk_reader.h"
#include "chunkio/fourcc.h"

namespace header {

bool ChunksFillToEnd(const chunkio::ByteSource& file, std::uint64_t from) {
  constexpr std::uint64_t kHeaderBytes = 8;
  const std::uint64_t end = file.Size();
  std::uint64_t at = from;
  for (int chunks = 1; chunks <= kMaxChunksBehindData; ++chunks) {
    if (at >= end || end - at < kHeaderBytes) return false;
    std::uint8_t header[kHeaderBytes];
    if (file.ReadAt(at, header) != kHeaderBytes) return false;
    if (!chunkio::IsPrintableFourCC(chunkio::LoadLe32(header))) return false;
    const std::uint32_t size = chunkio::LoadLe32(header + 4);
    const std::uint64_t data_end = at + kHeaderBytes + size;
    if (data_end > end) return false;
    const std::uint64_t next = chunkio::ChunkEnd(at + kHeaderBytes, size);
    if (data_end == end || next == end) return true;
    at = next;
  }
  return false;
}

}  // namespace header
