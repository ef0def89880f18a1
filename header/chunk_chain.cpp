#include "header/chunk_chain.h"

#include <algorithm>
#include <array>

namespace header {

bool IsZeroTail(const chunkio::ByteSource& file, std::uint64_t from) {
  const std::uint64_t end = file.Size();
  if (from > end || end - from > kMaxZeroTail) return false;
  std::array<std::uint8_t, 4096> block;
  for (std::uint64_t at = from; at < end;) {
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(end - at, block.size()));
    const std::span<std::uint8_t> bytes(block.data(), n);
    if (file.ReadAt(at, bytes) != n) return false;
    if (std::any_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b != 0; })) return false;
    at += n;
  }
  return true;
}

bool OnlyChunksBehind(const chunkio::ByteSource& file, std::uint64_t from) {
  constexpr std::uint64_t kHeaderBytes = 8;
  const std::uint64_t end = file.Size();
  std::uint8_t header[kHeaderBytes];
  std::uint64_t at = from;
  // Each step moves forward by a whole chunk; the zero tail is only read where the chunks stop,
  // so a sound file with nothing or clean chunks behind its audio costs no extra read.
  for (int chunks = 0; chunks < kMaxChunksBehindData; ++chunks) {
    if (at == end) return true;
    if (at > end || end - at < kHeaderBytes || file.ReadAt(at, header) != kHeaderBytes ||
        !chunkio::IsPrintableFourCC(chunkio::LoadLe32(header)))
      break;
    const std::uint32_t size = chunkio::LoadLe32(header + 4);
    const std::uint64_t data_end = at + kHeaderBytes + size;
    if (data_end == end) return true;  // the last chunk, without its pad byte
    if (data_end > end) break;
    at = chunkio::ChunkEnd(at + kHeaderBytes, size);
  }
  return at == end || IsZeroTail(file, at);
}

}  // namespace header
