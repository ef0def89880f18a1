#pragma once
// Chains of whole chunks, as recorders and editors write them behind the audio (markers and
// their names, tags, XMP, peak levels...), and the bytes that may end a file behind such chunks
// without being audio. Every rule about where the audio ends walks chains with this one walker;
// the step from a chunk to the next is chunkio::NextChunkAt, as in the chunk reader.

#include <cstdint>
#include <functional>

#include "chunkio/block_reader.h"
#include "chunkio/fourcc.h"

namespace header {

// More chunks than any real file keeps in its RIFF chunk; a longer chain is not taken as one,
// so every walk stays bounded whatever the bytes.
inline constexpr int kMaxChunksInChain = 1024;

// The looks for chunks at the end of a file never reach further back than this in front of the
// bytes that end it: chunks behind the audio are a few KiB.
inline constexpr std::uint64_t kLastMiB = 1024 * 1024;

// A few writers pad a file with zero bytes right behind the audio. So many are taken as such
// padding where a stated data size says the audio ends; a longer run may be silence.
inline constexpr std::uint64_t kMaxZeroPadding = 64 * 1024;

// An ID3v1 tag, which some taggers append to any file: "TAG" and 125 bytes of fields.
inline constexpr std::uint64_t kId3v1TagBytes = 128;

// The bytes that end a file and are never audio, once a whole chunk lies in front of them:
// zero bytes, however many (silence never sits behind a chunk: the disk's clusters, a recorder
// that made its file large beforehand), then possibly an ID3v1 tag.
class FileEnd {
 public:
  // The zero bytes are looked for no further back than `floor` (the audio's start).
  FileEnd(chunkio::BlockReader& blocks, std::uint64_t floor) : blocks_(blocks), floor_(floor) {}

  std::uint64_t Size() const { return blocks_.Size(); }
  // Where the ID3v1 tag that ends the file starts; the file's size when it has none.
  std::uint64_t TagAt();
  // Where the zero bytes in front of the tag (or of the end) start. Reads backwards as far as
  // they go, once.
  std::uint64_t ZerosAt();

  // Whether only never-audio bytes follow `at`: reads forwards as far as the zeros go.
  bool NeverAudioFrom(std::uint64_t at);
  // The same, from what ZerosAt found: for a look that tries many places.
  bool IsNeverAudioStart(std::uint64_t at) {
    return at == Size() || (at >= ZerosAt() && at <= TagAt());
  }

 private:
  chunkio::BlockReader& blocks_;
  const std::uint64_t floor_;
  std::uint64_t tag_at_ = UINT64_MAX;    // not looked for yet
  std::uint64_t zeros_at_ = UINT64_MAX;  // not looked for yet
};

// One whole chunk a walk passed.
struct ChainLink {
  std::uint64_t at;    // its header
  chunkio::FOURCC id;
  std::uint64_t size;  // its data bytes
  chunkio::FOURCC list_type;  // a LIST chunk's type, else 0
};

struct ChainWalk {
  int chunks = 0;  // whole chunks, one behind another
  // Where the chain stops: behind the last chunk and its pad byte (the file's end when the pad
  // byte is missing there), and the same without the pad byte.
  std::uint64_t end = 0;
  std::uint64_t unpadded_end = 0;
  bool too_long = false;  // stopped at kMaxChunksInChain chunks, not at the chain's end

  bool EndsAt(std::uint64_t at) const { return !too_long && (end == at || unpadded_end == at); }
};

// A chunk whose size the walk takes from elsewhere than its header (the data chunk: the size
// being judged, or an RF64 file's size from ds64).
struct KnownSize {
  std::uint64_t at = UINT64_MAX;  // its header
  std::uint64_t size = 0;
};

// Walks whole chunks from `from` while each has a printable identifier and ends by `limit`;
// `visit` sees each one.
ChainWalk WalkChain(chunkio::BlockReader& blocks, std::uint64_t from, std::uint64_t limit,
                    const std::function<void(const ChainLink&)>& visit = {},
                    KnownSize known = {});

}  // namespace header
