#include "header/trailing_info.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "chunkio/chunk_reader.h"

namespace header {
namespace {

using chunkio::LoadLe32;

constexpr std::size_t kListHeaderBytes = 12;  // "LIST", size, "INFO"

// Sub-chunks from `from` to `to` (offsets into `tail`): each has a printable identifier and
// lies inside the list; the last one may end without its pad byte.
bool IsChunkChain(const std::vector<std::uint8_t>& tail, std::uint64_t from, std::uint64_t to) {
  std::uint64_t at = from;
  while (at < to) {
    if (to - at < 8) return false;
    if (!chunkio::IsPrintableFourCC(LoadLe32(&tail[at]))) return false;
    const std::uint64_t data_end = at + 8 + LoadLe32(&tail[at + 4]);
    if (data_end > to) return false;
    if (data_end == to) return true;
    at = chunkio::ChunkEnd(at + 8, LoadLe32(&tail[at + 4]));
  }
  return at == to;
}

bool IsTrailingInfoList(const std::vector<std::uint8_t>& tail, std::size_t at) {
  const std::uint8_t* p = &tail[at];
  if (LoadLe32(p) != chunkio::kList || LoadLe32(p + 8) != chunkio::kInfo) return false;
  const std::uint32_t size = LoadLe32(p + 4);
  const std::uint64_t list_end = at + 8 + std::uint64_t{size};
  const bool ends_file = list_end == tail.size() || (size % 2 == 1 && list_end + 1 == tail.size());
  return size >= 4 && ends_file && IsChunkChain(tail, at + kListHeaderBytes, list_end);
}

}  // namespace

std::optional<std::uint32_t> FindTrailingInfoList(const chunkio::ByteSource& file,
                                                  std::uint64_t not_before) {
  const std::uint64_t file_size = file.Size();
  // The list's own bytes plus one pad byte.
  const std::uint64_t reach = kMaxTrailingInfoList + 1;
  const std::uint64_t start = std::max(not_before, file_size > reach ? file_size - reach : 0);
  if (start >= file_size || file_size - start < kListHeaderBytes) return std::nullopt;

  std::vector<std::uint8_t> tail(file_size - start);
  if (file.ReadAt(start, tail) != tail.size()) return std::nullopt;
  for (std::size_t at = tail.size() - kListHeaderBytes + 1; at-- > 0;) {
    if (tail[at] == 'L' && IsTrailingInfoList(tail, at)) return LoadLe32(&tail[at + 4]);
  }
  return std::nullopt;
}

}  // namespace header
