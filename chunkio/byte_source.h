#pragma once
// Where the chunk reader gets its bytes from: a file it opened itself, or a file that a caller
// holds open (the correction reads and patches one open file for its whole run).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace chunkio {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // The source's length in bytes.
  virtual std::uint64_t Size() const = 0;
  // Reads up to buffer.size() bytes at `position`; returns how many were read. Fewer than asked
  // means the end of the source, or a read error: the reader treats both as "no more bytes".
  virtual std::size_t ReadAt(std::uint64_t position, std::span<std::uint8_t> buffer) const = 0;
  // Where the next bytes the source stores start, at or after `position`: what lies in front of
  // them is a hole of a sparse file, zero bytes that need not be read. A source that knows of no
  // holes answers `position`.
  virtual std::uint64_t NextDataAt(std::uint64_t position) const { return position; }
};

// Opens a regular file read-only. Never blocks (a FIFO is refused, not waited on) and never
// throws: a path that cannot be opened, or that is not a regular file, gives nullptr.
std::unique_ptr<ByteSource> OpenReadOnlyFile(const std::string& path);

}  // namespace chunkio
