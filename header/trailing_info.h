#pragma once
// Finds an INFO list that a recorder appended behind its audio before it was cut off, when the
// data chunk's size field (0 or stale) no longer leads to it.

#include <cstdint>
#include <optional>

#include "chunkio/block_reader.h"
#include "header/chunk_chain.h"

namespace header {

struct TrailingInfoList {
  std::uint64_t offset;  // where its "LIST" header starts
  std::uint32_t size;    // its size field (cksize): the type code and the sub-chunks
};

// A "LIST" chunk of list type "INFO" that lies wholly at or after `not_before`, ends where the
// bytes that are never audio start (its pad byte may be missing there), and whose sub-chunks
// have printable identifiers and chain to the list's end. Of several such lists, the one
// nearest the end. Looks no further back than kLastMiB in front of those bytes.
std::optional<TrailingInfoList> FindTrailingInfoList(chunkio::BlockReader& blocks, FileEnd& end,
                                                     std::uint64_t not_before);

}  // namespace header
