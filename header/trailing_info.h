#pragma once
// Finds an INFO list that a recorder appended behind its audio before it was cut off, when the
// data chunk's size field (0 or stale) no longer leads to it.

#include <cstdint>
#include <optional>

#include "chunkio/byte_source.h"

namespace header {

// An INFO list is a few KiB, never more than this; the look never reaches further back.
inline constexpr std::uint64_t kMaxTrailingInfoList = 1024 * 1024;

struct TrailingInfoList {
  std::uint64_t offset;  // where its "LIST" header starts
  std::uint32_t size;    // its size field (cksize): the type code and the sub-chunks
};

// A "LIST" chunk of list type "INFO" that lies wholly at or after `not_before` and ends the file
// exactly (one pad byte behind an odd size allowed), and whose sub-chunks have printable
// identifiers and chain without a gap to the list's end. Of several such lists, the one nearest
// the end. Reads at most the file's last kMaxTrailingInfoList bytes.
std::optional<TrailingInfoList> FindTrailingInfoList(const chunkio::ByteSource& file,
                                                     std::uint64_t not_before);

}  // namespace header
