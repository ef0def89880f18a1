#include "header/audio_extent.h"

#include <functional>
#include <optional>

#include "chunkio/block_reader.h"
#include "chunkio/next_chunk.h"
#include "header/chunk_chain.h"
#include "header/known_chunks.h"
#include "header/trailing_info.h"

namespace header {
namespace {

using chunkio::BlockReader;
using chunkio::ChunkReader;
using chunkio::MMCKINFO;

constexpr std::uint64_t kFirstChunk = 12;  // behind "RIFF", its size and "WAVE"

// What the rules look at: the file through one block reader, and its end.
struct Look {
  BlockReader& blocks;
  FileEnd& end;
  std::uint64_t data_offset;  // O
  std::uint64_t stated;       // n
  std::uint64_t stated_end;   // S
  // The INFO list that ends the file, once looked for: both the stated size's check and rule 2
  // may ask.
  std::optional<std::optional<TrailingInfoList>> trailing;

  const std::optional<TrailingInfoList>& TrailingList() {
    if (!trailing) trailing = FindTrailingInfoList(blocks, end, data_offset);
    return *trailing;
  }
};

// 1 (a): whole chunks from the first to the RIFF chunk's stated end, the data chunk with its
// stated size among them, and nothing but never-audio bytes behind.
bool RiffChunkWhole(Look& look, const MMCKINFO& form) {
  const std::uint64_t riff_end = chunkio::DataEnd64(form);
  if (look.stated == 0 || riff_end > look.end.Size() || form.data_offset64 != 8) return false;
  const std::uint64_t data_header = look.data_offset - chunkio::kChunkHeaderBytes;
  bool holds_data = false;
  const ChainWalk walk = WalkChain(
      look.blocks, kFirstChunk, riff_end,
      [&](const ChainLink& link) { holds_data = holds_data || link.at == data_header; },
      KnownSize{data_header, look.stated});
  return holds_data && walk.EndsAt(riff_end) && look.end.NeverAudioFrom(riff_end);
}

// The data chunk with its stated size and the whole chunks behind it. From the data chunk's own
// header, so that an odd one whose writer left the pad byte out leads on as any other does.
ChainWalk WalkFromData(Look& look, const std::function<void(const ChainLink&)>& visit = {}) {
  const std::uint64_t data_header = look.data_offset - chunkio::kChunkHeaderBytes;
  return WalkChain(look.blocks, data_header, look.end.Size(), visit,
                   KnownSize{data_header, look.stated});
}

// 1 (b): nothing, or whole chunks, then never-audio bytes.
bool OnlyChunksBehind(Look& look) {
  const ChainWalk walk = WalkFromData(look);
  if (walk.chunks == 0 || walk.too_long) return false;  // the data chunk is not whole
  const bool chunks_behind = walk.chunks > 1;
  for (const std::uint64_t end : {walk.end, walk.unpadded_end}) {
    if (end == look.end.Size() || end == look.end.TagAt()) return true;
    if (chunks_behind && look.end.NeverAudioFrom(end)) return true;
  }
  return false;
}

// 1 (c): a writer's few zero bytes of padding, then possibly a tag.
bool ZeroPaddingBehind(Look& look) {
  if (look.stated == 0) return false;
  const std::uint64_t size = look.end.Size();
  const std::uint64_t zeros_end = look.blocks.ZerosEnd(look.stated_end, size);
  const bool to_end = zeros_end == size || zeros_end == look.end.TagAt();
  return to_end && zeros_end - look.stated_end <= kMaxZeroPadding;
}

bool StatedSizeHolds(Look& look, const MMCKINFO& form, bool& riff_whole) {
  const std::uint64_t size = look.end.Size();
  if (look.data_offset > size) return false;
  // A stated size that runs to the end over an INFO list that ends the file still counts the
  // list: it is no audio (rule 2).
  const bool to_the_end = look.stated == size - look.data_offset || look.stated_end == size;
  if (to_the_end && look.TrailingList()) return false;
  if (look.stated == size - look.data_offset) return true;  // (d)
  if (look.stated_end > size) return false;
  riff_whole = RiffChunkWhole(look, form);
  return riff_whole || OnlyChunksBehind(look) || ZeroPaddingBehind(look);
}

// The first INFO list among the whole chunks a walk passes: the list behind the audio.
struct FirstInfoList {
  std::optional<InfoList> info;
  void operator()(const ChainLink& link) {
    if (!info && link.id == chunkio::kList && link.list_type == chunkio::kInfo)
      info = InfoList{link.at, link.size + chunkio::kChunkHeaderBytes, false};
  }
};

// Rule 2. The reader stands at the data chunk's end as its header states it.
std::optional<InfoList> FindInfoList(Look& look, ChunkReader& reader, const MMCKINFO& form) {
  MMCKINFO info{};
  info.fccType = chunkio::kInfo;
  // When the data size is wrong the walk lands in the audio; it stops at the first identifier
  // that is not text.
  const unsigned flags = chunkio::MMIO_FINDLIST | chunkio::kStopAtUnprintableId;
  if (reader.Descend(info, &form, flags) == chunkio::ChunkResult::kOk) {
    return InfoList{info.data_offset64 - 8, info.size64 + 8,
                    chunkio::DataEnd64(info) > look.end.Size()};
  }
  // A recorder cut off before it patched the data size may have appended its list already.
  const std::optional<TrailingInfoList>& trailing = look.TrailingList();
  if (!trailing) return std::nullopt;
  return InfoList{trailing->offset, std::uint64_t{trailing->size} + 8, false};
}

}  // namespace

AudioExtent MeasureAudio(const chunkio::ByteSource& file, ChunkReader& reader,
                         const MMCKINFO& form, const MMCKINFO& data) {
  BlockReader blocks(file);
  FileEnd end(blocks, data.data_offset64);
  reader.Ascend(data);
  Look look{blocks, end, data.data_offset64, data.size64, reader.Position(), std::nullopt};

  AudioExtent extent{data.size64, std::nullopt};
  if (StatedSizeHolds(look, form, extent.riff_whole)) {
    FirstInfoList behind;
    WalkFromData(look, std::ref(behind));
    extent.info = behind.info;
    return extent;
  }
  extent.info = FindInfoList(look, reader, form);
  std::uint64_t audio_end = extent.info ? extent.info->offset : end.TagAt();
  if (audio_end < look.data_offset) audio_end = end.Size();  // a tag inside the header is none
  // Markers or tags in front of the list (or with no list at all) are chunks, not audio.
  const auto chunks_at = FindKnownChunksAtEnd(blocks, end, look.data_offset);
  if (chunks_at && *chunks_at < audio_end) audio_end = *chunks_at;
  extent.data_size = audio_end - look.data_offset;
  // The list the audio now ends in front of, as the next look from the new end will find it.
  if (!extent.info || extent.info->offset != audio_end) {
    FirstInfoList behind;
    WalkChain(blocks, audio_end, end.Size(), std::ref(behind));
    if (behind.info) extent.info = behind.info;
  }
  return extent;
}

}  // namespace header
