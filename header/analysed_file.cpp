/*
 * Serves a read from the in-memory head block when that holds the whole range, and passes every
 * other read to the open file.
 */
#include "header/analysed_file.h"

#include <algorithm>

namespace header {

void HeadBlock::Load(const WaveFile& file, std::uint64_t file_size) {
  size_ = file.ReadAt(0, std::span(bytes_).first(std::min<std::uint64_t>(file_size, kBytes)));
  loaded_ = true;
}

bool HeadBlock::Copy(std::uint64_t position, std::span<std::uint8_t> out) const {
  // Comparing against the remainder, not a sum, keeps a huge position from wrapping past the
  // check.
  if (position > size_ || out.size() > size_ - position) return false;
  std::memcpy(out.data(), bytes_.data() + position, out.size());
  return true;
}

std::size_t AnalysedFile::ReadAt(std::uint64_t position, std::span<std::uint8_t> buffer) const {
  if (position < size_ && buffer.size() <= size_ - position && head_.Copy(position, buffer))
    return buffer.size();
  return file_.ReadAt(position, buffer);
}

}  // namespace header
