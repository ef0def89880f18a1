#pragma once
// Where a data chunk's audio ends, as the size its header should state. A repair must never
// make a sound file worse. With O the data offset and n the stated size:
//   1. the stated size stands when nothing, or whole chunks (markers, tags, peak levels...),
//      follow the chunk's end (its pad byte included) up to the end of the file, possibly
//      followed by a few zero bytes; also when O + n is the file size exactly. The pad byte of
//      an odd size belongs to the chunk's layout, never to its audio;
//   2. otherwise, when an INFO list lies behind the audio (the walk from the stated end finds
//      it, or a list ends the file), the audio runs up to that list's header;
//   3. otherwise, or when it lies earlier, up to the first place in the file's last MiB from
//      which chunks with known identifiers fill the file (an even distance from O);
//   4. otherwise, to the end of the file.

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
};

// `reader` reads `file` and stands at `data`'s data, inside `form` (the RIFF or RF64 chunk).
AudioExtent MeasureAudio(const chunkio::ByteSource& file, chunkio::ChunkReader& reader,
                         const chunkio::MMCKINFO& form, const chunkio::MMCKINFO& data);

}  // namespace header
