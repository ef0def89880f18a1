#pragma once
// Where a data chunk's audio ends, as the size its header should state. A repair must never
// make a sound file worse:
//   1. when whole chunks (markers, tags, peak levels...) fill the file from the end the data
//      chunk states (its pad byte included), that stated size stands;
//   2. otherwise, when an INFO list lies behind the audio (the walk from the stated end finds
//      it, or a list ends the file), the audio runs up to that list's header;
//   3. otherwise, to the end of the file.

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
