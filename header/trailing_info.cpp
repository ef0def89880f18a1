#include "header/trailing_info.h"

#include <algorithm>
#include <memory>

#include "chunkio/chunk_reader.h"
#include "header/chunk_chain.h"

namespace header {
namespace {

using chunkio::LoadLe32;

constexpr std::size_t kListHeaderBytes = 12;  // "LIST", size, "INFO"
constexpr std::size_t kSubChunkHeaderBytes = 8;

// The tail is looked through backwards, a block at a time: the first block is small, since a
// list that ends the file usually lies wholly in it; later ones grow up to the largest.
constexpr std::size_t kFirstBlockBytes = 4 * 1024;
constexpr std::size_t kLargestBlockBytes = 64 * 1024;

// A stretch of the file held in memory.
class Block {
 public:
  explicit Block(const chunkio::ByteSource& file) : file_(file) {}

  // Reads [from, to), at most kLargestBlockBytes; false when the file gives fewer bytes.
  bool Load(std::uint64_t from, std::uint64_t to) {
    if (!bytes_) bytes_ = std::make_unique_for_overwrite<std::uint8_t[]>(kLargestBlockBytes);
    const auto wanted = static_cast<std::size_t>(to - from);
    start_ = from;
    size_ = file_.ReadAt(from, {bytes_.get(), wanted});
    if (size_ == wanted) return true;
    size_ = 0;
    return false;
  }
  bool Holds(std::uint64_t at, std::size_t n) const {
    return at >= start_ && at + n <= start_ + size_;
  }
  const std::uint8_t* At(std::uint64_t at) const { return bytes_.get() + (at - start_); }

 private:
  const chunkio::ByteSource& file_;
  std::unique_ptr<std::uint8_t[]> bytes_;  // allocated, not zeroed, on first use
  std::size_t size_ = 0;
  std::uint64_t start_ = 0;
};

class TrailingListSearch {
 public:
  TrailingListSearch(const chunkio::ByteSource& file, std::uint64_t file_size)
      : file_size_(file_size), scan_(file), chain_(file) {}

  // Candidates start at `start` or later; the nearest the end wins.
  std::optional<TrailingInfoList> Find(std::uint64_t start) {
    std::size_t block = kFirstBlockBytes;
    // Each pass reads [from, to) and tries every candidate whose 12 bytes lie in it, from the
    // last one down; the next pass ends 11 bytes into this one, so no candidate falls between.
    for (std::uint64_t to = file_size_; to - start >= kListHeaderBytes;) {
      const std::uint64_t from = to - start > block ? to - block : start;
      if (!scan_.Load(from, to)) return std::nullopt;
      for (std::uint64_t at = to - kListHeaderBytes + 1; at-- > from;) {
        if (*scan_.At(at) == 'L' && IsTrailingInfoList(at))
          return TrailingInfoList{at, LoadLe32(scan_.At(at) + 4)};
      }
      if (from == start) break;
      to = from + kListHeaderBytes - 1;
      block = std::min(block * 2, kLargestBlockBytes);
    }
    return std::nullopt;
  }

 private:
  // A "LIST" chunk of type "INFO" at `at` (its 12 bytes in the scan block) that ends the file
  // exactly, a pad byte allowed, and holds a chain of sub-chunks.
  bool IsTrailingInfoList(std::uint64_t at) {
    const std::uint8_t* p = scan_.At(at);
    if (LoadLe32(p) != chunkio::kList || LoadLe32(p + 8) != chunkio::kInfo) return false;
    const std::uint32_t size = LoadLe32(p + 4);
    const std::uint64_t list_end = at + 8 + std::uint64_t{size};
    const bool ends_file =
        list_end == file_size_ || (size % 2 == 1 && list_end + 1 == file_size_);
    return size >= 4 && ends_file && IsChunkChain(at + kListHeaderBytes, list_end);
  }

  // Sub-chunks from `from` to `to`: each has a printable identifier and lies inside the list;
  // the last one may end without its pad byte. A list holds at most one per 8 of its bytes.
  bool IsChunkChain(std::uint64_t from, std::uint64_t to) {
    if (from == to) return true;
    constexpr int kMostSubChunks = static_cast<int>(kMaxTrailingInfoList / kSubChunkHeaderBytes) + 2;
    return ChunksChainTo(from, to, kMostSubChunks,
                         [&](std::uint64_t at) { return SubChunkHeader(at, to); });
  }

  // The 8 bytes at `at`, from the scan block or else from a block read forward from `at`
  // (to `to` at most); nullptr when the file gives fewer bytes.
  const std::uint8_t* SubChunkHeader(std::uint64_t at, std::uint64_t to) {
    if (scan_.Holds(at, kSubChunkHeaderBytes)) return scan_.At(at);
    if (!chain_.Holds(at, kSubChunkHeaderBytes) &&
        !chain_.Load(at, std::min<std::uint64_t>(to, at + kLargestBlockBytes)))
      return nullptr;
    return chain_.At(at);
  }

  const std::uint64_t file_size_;
  Block scan_;
  Block chain_;
};

}  // namespace

std::optional<TrailingInfoList> FindTrailingInfoList(const chunkio::ByteSource& file,
                                                     std::uint64_t not_before) {
  const std::uint64_t file_size = file.Size();
  // The list's own bytes plus one pad byte.
  const std::uint64_t reach = kMaxTrailingInfoList + 1;
  const std::uint64_t start = std::max(not_before, file_size > reach ? file_size - reach : 0);
  if (start >= file_size || file_size - start < kListHeaderBytes) return std::nullopt;
  return TrailingListSearch(file, file_size).Find(start);
}

}  // namespace header
