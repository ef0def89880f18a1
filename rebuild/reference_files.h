#pragma once
// Healthy recordings that tell a rebuild what a lost header held: a reference file the user
// names (--like), and the files beside the damaged one, which a recorder writes alike.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "rebuild/stream_format.h"

namespace rebuild {

// What a healthy wave file's header holds.
struct Reference {
  std::vector<std::uint8_t> record;  // its whole format record, an extensible one's included
  StreamFormat format;
  std::uint64_t data_offset = 0;  // where its audio starts
};

// A wave file (RIFF, RF64 or BW64) with a format record of a stream this program writes and a
// data chunk behind it; otherwise one line that says why not and what to give instead, or the
// words the program has for an error opening it. Only the headers are read.
std::variant<Reference, std::string> ReadReference(const std::string& path);

// At most this many files beside the damaged one are read: a folder of thousands of
// recordings says no more than its first few hundred.
inline constexpr std::size_t kMostSiblingsRead = 256;

struct SiblingFormat {
  std::vector<std::uint8_t> record;  // the format record they all hold, byte for byte
  StreamFormat format;
  std::size_t count = 0;  // how many healthy siblings hold it: all that were read
  std::optional<std::uint64_t> data_offset;  // where their audio starts, when that agrees too
};

struct SiblingAnswer {
  std::optional<SiblingFormat> agreed;
  std::string reason;  // when nothing agreed: why, as the output says it
};

// The healthy recordings in the folder of `path` (names ending .wav, .wave, .rf64 or .bw64 in
// any letter case, the file itself left out), read as references; unreadable or unhealthy
// ones are passed over. Their format record when all of them hold the same one.
SiblingAnswer AgreeingSiblings(const std::string& path);

// The folder a path names its file in: "." for a bare name, "/" for "/x.wav"; on Windows
// also "\" as a separator, and a drive's root or current folder kept as such.
std::string FolderOf(const std::string& path);

}  // namespace rebuild
