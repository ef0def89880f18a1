#pragma once
// The few places of a file that the audio detector reads: whatever the file's size it reads a
// bounded number of bytes, so a 3 GiB recording costs what a 3 MiB one does.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "chunkio/byte_source.h"

namespace rebuild {

struct ByteWindow {
  std::uint64_t position = 0;
  std::vector<std::uint8_t> bytes;

  std::uint64_t End() const { return position + bytes.size(); }
  bool AllZero() const;
};

// The zero bytes from `from` on (holes of a sparse file among them, skipped unread); dense zero
// bytes are read up to a cap, past which the count stops there.
std::uint64_t CountZerosFrom(const chunkio::ByteSource& file, std::uint64_t from);

// Up to `length` bytes at `position`; fewer at the end of the file.
ByteWindow ReadWindow(const chunkio::ByteSource& file, std::uint64_t position, std::size_t length);

// `count` windows of `length` bytes spread evenly over [begin, end of file): the first at
// `begin`, the last at the end. A window that would start in a hole starts where the data
// behind it does; windows that would overlap are one. All of a short region is one window.
std::vector<ByteWindow> SpreadWindows(const chunkio::ByteSource& file, std::uint64_t begin,
                                      std::size_t count, std::size_t length);

}  // namespace rebuild
