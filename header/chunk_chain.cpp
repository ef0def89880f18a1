/*
 * Finds where a chain of whole chunks stops and whether only zeros or a tag lie behind a given
 * place. FileEnd searches for the tag and the zeros in front of it on first request, then keeps
 * both offsets; the zero search starts from the tag's. WalkChain goes from header to header, using
 * one test both to admit a chunk and to let NextChunkAt judge where the next one starts.
 */
#include "header/chunk_chain.h"

#include <algorithm>
#include <cstring>

#include "chunkio/next_chunk.h"

namespace header {
namespace {

using chunkio::kChunkHeaderBytes;
using chunkio::LoadLe32;

constexpr std::size_t kListHeaderBytes = 12;  // "LIST", its size, its type

}  // namespace

std::uint64_t FileEnd::TagAt() {
  if (tag_at_ != UINT64_MAX) return tag_at_;
  // The size stands for "no tag", so a failed search is not repeated either.
  tag_at_ = Size();
  if (Size() >= kId3v1TagBytes) {
    // The file's last block first: the look for zero bytes in front of the tag reads on from it.
    blocks_.Backward(Size() - 1, 1, 0);
    const std::uint8_t* tag = blocks_.Backward(Size() - kId3v1TagBytes, 3, 0);
    if (tag && std::memcmp(tag, "TAG", 3) == 0) tag_at_ = Size() - kId3v1TagBytes;
  }
  return tag_at_;
}

std::uint64_t FileEnd::ZerosAt() {
  // The floor may lie behind the tag, so it is capped there to keep the range from inverting.
  if (zeros_at_ == UINT64_MAX) zeros_at_ = blocks_.ZerosStart(TagAt(), std::min(floor_, TagAt()));
  return zeros_at_;
}

bool FileEnd::NeverAudioFrom(std::uint64_t at) {
  if (at >= Size()) return at == Size();
  if (blocks_.ZerosEnd(at, Size()) == Size()) return true;
  return at <= TagAt() && blocks_.ZerosEnd(at, TagAt()) == TagAt();
}

ChainWalk WalkChain(chunkio::BlockReader& blocks, std::uint64_t from, std::uint64_t limit,
                    const std::function<void(const ChainLink&)>& visit, KnownSize known) {
  limit = std::min(limit, blocks.Size());
  const auto size_at = [&](std::uint64_t at, const std::uint8_t* header) -> std::uint64_t {
    return at == known.at ? known.size : LoadLe32(header + 4);
  };
  // A whole chunk with a printable identifier starts at `at`.
  const auto whole_at = [&](std::uint64_t at) {
    // The order matters: at is known not to exceed limit before the unsigned subtraction. With 20
    // bytes left, a chunk may state at most 12.
    if (at > limit || limit - at < kChunkHeaderBytes) return false;
    const std::uint8_t* header = blocks.Forward(at, kChunkHeaderBytes);
    return header && chunkio::IsPrintableFourCC(LoadLe32(header)) &&
           size_at(at, header) <= limit - at - kChunkHeaderBytes;
  };
  ChainWalk walk;
  walk.end = walk.unpadded_end = from;
  for (std::uint64_t at = from; whole_at(at);) {
    // Reached only when a further whole chunk follows, so a chain of exactly 1024 is not too long.
    if (walk.chunks == kMaxChunksInChain) {
      walk.too_long = true;
      break;
    }
    const std::uint8_t* header = blocks.Forward(at, kChunkHeaderBytes);
    ChainLink link{at, LoadLe32(header), size_at(at, header), 0};
    if (link.id == chunkio::kList && link.size >= 4) {
      if (const std::uint8_t* typed = blocks.Forward(at, kListHeaderBytes)) link.list_type = LoadLe32(typed + 8);
    }
    if (visit) visit(link);
    ++walk.chunks;
    const std::uint64_t data_offset = at + kChunkHeaderBytes;
    walk.unpadded_end = data_offset + link.size;
    at = chunkio::NextChunkAt(data_offset, link.size, whole_at);
    walk.end = std::min(at, limit);  // an odd last chunk may lack its pad byte
  }
  return walk;
}

}  // namespace header
