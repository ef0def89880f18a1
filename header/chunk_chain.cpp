#include "header/chunk_chain.h"

namespace header {

bool ChunksFillToEnd(const chunkio::ByteSource& file, std::uint64_t from) {
  std::uint8_t header[8];
  return ChunksChainTo(from, file.Size(), kMaxChunksBehindData,
                       [&](std::uint64_t at) -> const std::uint8_t* {
                         return file.ReadAt(at, header) == sizeof header ? header : nullptr;
                       });
}

}  // namespace header
