#pragma once
// Where a data chunk's audio ends, as the size its header should state, and whether the RIFF
// chunk is whole as its own size states it. A repair must never make a sound file worse.
//
// O is the data offset, n the data size field, S = O + n (+1 when n is odd), R the RIFF size
// field (an RF64 file's from ds64), E = 8 + R. The same rules hold for RIFF and RF64 files.
//
// Never audio: zero bytes behind at least one whole chunk that lies behind the audio, however
// many (silence never sits behind a chunk); an ID3v1 tag ("TAG" at the file's last 128 bytes).
// Whole chunks, wherever a rule walks a chain: printable identifiers, each next header right
// behind the chunk's data and its pad byte, or, where that place holds none, right behind its
// data (a writer that left the pad byte out); at most kMaxChunksInChain; the last pad byte may
// be missing.
//   1. The stated size is right (n stays) when S <= file size and one of these holds:
//      (a) n > 0 and the RIFF chunk is whole as stated: E <= file size, whole chunks chain from
//          byte 12 exactly to E with this data chunk among them, and only never-audio bytes
//          follow E;
//      (b) the bytes from S on are nothing, or whole chunks, then possibly zero bytes, then
//          possibly an ID3v1 tag;
//      (c) n > 0 and the bytes from S on are at most kMaxZeroPadding zero bytes, then possibly
//          an ID3v1 tag;
//      (d) O + n is exactly the file size.
//      A data size of 0 followed by zero bytes is a cut-off recording of silence: those bytes
//      are audio.
//   2. Otherwise, an INFO list behind the audio (the walk from the stated end finds it, or a
//      list ends the file in front of never-audio bytes) ends the audio at its "LIST" header;
//   3. otherwise, or where they start earlier, whole chunks with known identifiers that chain
//      from some p to never-audio bytes or the end, p within the last MiB in front of those
//      bytes, p >= O, p - O even: the audio ends at the first such p;
//   4. otherwise the audio runs to the end of the file, less an ID3v1 tag.
// The RIFF size stays R when 1 (a) holds, and is the file size less 8 otherwise.
// Zero bytes are read only as far as they go: a file without a zero tail pays nothing for them.

#include <cstdint>
#include <optional>

#include "chunkio/byte_source.h"
#include "chunkio/chunk_reader.h"

namespace header {

struct InfoList {
  std::uint64_t offset;      // of its "LIST" header
  std::uint64_t whole_size;  // header included
  bool past_end;             // its size reaches past the end of the file
};

struct AudioExtent {
  std::uint64_t data_size;
  std::optional<InfoList> info;  // the INFO list behind the audio, if any
  bool riff_whole = false;       // rule 1 (a): the RIFF chunk is whole as its size states it
};

// `reader` reads `file` and stands at `data`'s data, inside `form` (the RIFF or RF64 chunk).
AudioExtent MeasureAudio(const chunkio::ByteSource& file, chunkio::ChunkReader& reader,
                         const chunkio::MMCKINFO& form, const chunkio::MMCKINFO& data);

}  // namespace header
