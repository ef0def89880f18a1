#pragma once
// A file held in memory for the chunk reader and the header tools, counting what it is asked.

#include <algorithm>
#include <cstdint>
#include <span>

#include "chunkio/byte_source.h"
#include "support/riff_builder.h"

namespace fixtures {

class MemorySource final : public chunkio::ByteSource {
 public:
  explicit MemorySource(Bytes bytes) : bytes_(std::move(bytes)) {}
  std::uint64_t Size() const override { return bytes_.size(); }
  std::size_t ReadAt(std::uint64_t position, std::span<std::uint8_t> buffer) const override {
    ++reads;
    if (position >= bytes_.size()) return 0;
    const std::size_t n = std::min<std::uint64_t>(buffer.size(), bytes_.size() - position);
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(position), n, buffer.begin());
    bytes_read += n;
    return n;
  }
  mutable std::size_t reads = 0;
  mutable std::size_t bytes_read = 0;

 private:
  Bytes bytes_;
};

}  // namespace fixtures
