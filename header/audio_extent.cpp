#include "header/audio_extent.h"

#include "header/chunk_chain.h"
#include "header/known_chunks.h"
#include "header/trailing_info.h"

namespace header {
namespace {

using chunkio::ChunkReader;
using chunkio::MMCKINFO;

// The INFO list behind the data chunk. The reader stands at the data chunk's end as its header
// states it; a list that ends the file is looked for from `not_before` on.
std::optional<InfoList> FindInfoList(const chunkio::ByteSource& file, ChunkReader& reader,
                                     const MMCKINFO& form, std::uint64_t not_before) {
  MMCKINFO info{};
  info.fccType = chunkio::StringToFourCC("INFO", chunkio::MMIO_TOUPPER);
  // When the data size is wrong the walk lands in the audio; it stops at the first identifier
  // that is not text.
  const unsigned flags = chunkio::MMIO_FINDLIST | chunkio::kStopAtUnprintableId;
  if (reader.Descend(info, &form, flags) == chunkio::ChunkResult::kOk) {
    return InfoList{info.data_offset64 - 8, info.size64 + 8,
                    chunkio::DataEnd64(info) > file.Size()};
  }
  // A recorder cut off before it patched the data size may have appended its list already;
  // it then ends the file.
  const auto trailing = FindTrailingInfoList(file, not_before);
  if (!trailing) return std::nullopt;
  return InfoList{trailing->offset, std::uint64_t{trailing->size} + 8, false};
}

}  // namespace

AudioExtent MeasureAudio(const chunkio::ByteSource& file, ChunkReader& reader,
                         const MMCKINFO& form, const MMCKINFO& data) {
  reader.Ascend(data);
  const std::uint64_t stated_end = reader.Position();  // its pad byte included
  const std::uint64_t file_size = file.Size();
  const std::uint64_t data_offset = data.data_offset64;
  const std::uint64_t stated = data.size64;
  // Nothing behind the stated end (an odd last chunk may lack its pad byte)...
  const bool nothing_behind =
      stated_end == file_size || (stated <= file_size - data_offset && data_offset + stated == file_size);
  // ...or whole chunks, possibly followed by a few zero bytes.
  const bool chunks_behind =
      !nothing_behind && stated_end < file_size && OnlyChunksBehind(file, stated_end);
  AudioExtent extent{stated,
                     FindInfoList(file, reader, form, chunks_behind ? stated_end : data_offset)};
  // A list that ends the file inside the stated data is still no audio.
  if (chunks_behind || (nothing_behind && !extent.info)) return extent;

  std::uint64_t audio_end = extent.info ? extent.info->offset : file_size;
  // Markers or tags in front of the list (or with no list at all) are chunks, not audio.
  const auto chunks_at = FindKnownChunksAtEnd(file, data_offset);
  if (chunks_at && *chunks_at < audio_end) audio_end = *chunks_at;
  extent.data_size = audio_end - data_offset;
  return extent;
}

}  // namespace header
