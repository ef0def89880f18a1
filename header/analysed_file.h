#pragma once
// The file as the correction's analyses read it: one open file, the size measured when the
// analysis started, and the file's first bytes held in memory.

#include <array>
#include <cstdint>
#include <cstring>
#include <span>

#include "chunkio/byte_source.h"
#include "header/wave_file.h"

namespace header {

// The file's first bytes, read in one go: a wave file's headers lie there, and the whole of a
// short recording, its INFO list included. Dropped at every write, so it never holds bytes
// older than the file's.
class HeadBlock {
 public:
  static constexpr std::size_t kBytes = 4 * 1024;

  bool IsLoaded() const { return loaded_; }
  void Load(const WaveFile& file, std::uint64_t file_size);
  void Drop() {
    size_ = 0;
    loaded_ = false;
  }
  // Copies the bytes at `position` when the block holds all of them.
  bool Copy(std::uint64_t position, std::span<std::uint8_t> out) const;

 private:
  std::array<std::uint8_t, kBytes> bytes_;  // not zeroed: only the first size_ are read
  std::size_t size_ = 0;
  bool loaded_ = false;
};

class AnalysedFile final : public chunkio::ByteSource {
 public:
  AnalysedFile(const WaveFile& file, std::uint64_t size, const HeadBlock& head)
      : file_(file), size_(size), head_(head) {}

  std::uint64_t Size() const override { return size_; }
  std::size_t ReadAt(std::uint64_t position, std::span<std::uint8_t> buffer) const override;
  std::uint64_t NextDataAt(std::uint64_t position) const override { return file_.NextDataAt(position); }

 private:
  const WaveFile& file_;
  const std::uint64_t size_;
  const HeadBlock& head_;
};

}  // namespace header
