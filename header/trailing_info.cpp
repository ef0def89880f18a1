#include "header/trailing_info.h"

#include <algorithm>

#include "chunkio/chunk_reader.h"

namespace header {
namespace {

using chunkio::LoadLe32;

constexpr std::size_t kListHeaderBytes = 12;  // "LIST", size, "INFO"

// Whether the sub-chunks from `from` fill the list up to `to` (the last one's pad byte may be
// missing). A list holds at most one sub-chunk per 8 of its bytes; the walk's own bound is
// enough for every real list.
bool SubChunksFill(chunkio::BlockReader& blocks, std::uint64_t from, std::uint64_t to) {
  if (from == to) return true;
  const ChainWalk walk = WalkChain(blocks, from, to);
  return walk.chunks > 0 && walk.EndsAt(to);
}

}  // namespace

std::optional<TrailingInfoList> FindTrailingInfoList(chunkio::BlockReader& blocks, FileEnd& end,
                                                     std::uint64_t not_before) {
  const std::uint64_t zeros = end.ZerosAt();
  // The list's own bytes plus one pad byte in front of the never-audio bytes.
  const std::uint64_t reach = kLastMiB + 1;
  const std::uint64_t start = std::max(not_before, zeros > reach ? zeros - reach : 0);
  if (start >= zeros || zeros - start < kListHeaderBytes) return std::nullopt;
  // A second reader for the sub-chunks, so the backward look keeps its block.
  chunkio::BlockReader sub_chunks(blocks.Source());
  chunkio::BackwardCursor headers(blocks, kListHeaderBytes, start);
  for (std::uint64_t at = zeros - kListHeaderBytes + 1; at-- > start;) {
    const std::uint8_t* p = headers.At(at);
    if (!p) return std::nullopt;
    if (p[0] != 'L' || LoadLe32(p) != chunkio::kList || LoadLe32(p + 8) != chunkio::kInfo) continue;
    const std::uint32_t size = LoadLe32(p + 4);
    const std::uint64_t list_end = at + 8 + std::uint64_t{size};
    const bool ends_there = end.IsNeverAudioStart(list_end) ||
                            (size % 2 == 1 && end.IsNeverAudioStart(list_end + 1));
    if (size >= 4 && list_end <= end.Size() && ends_there &&
        SubChunksFill(sub_chunks, at + kListHeaderBytes, list_end))
      return TrailingInfoList{at, size};
  }
  return std::nullopt;
}

}  // namespace header
