#include "rebuild/audio_windows.h"

#include <algorithm>

namespace rebuild {
namespace {

// Dense zero bytes read at most, to find where they end: past 16 MiB of them the detector
// looks at the file's other places, which its windows reach anyway.
constexpr std::uint64_t kMostZerosRead = std::uint64_t{16} << 20;
constexpr std::size_t kZeroScanBlock = 64 * 1024;

}  // namespace

bool ByteWindow::AllZero() const {
  return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t byte) { return byte == 0; });
}

std::uint64_t CountZerosFrom(const chunkio::ByteSource& file, std::uint64_t from) {
  const std::uint64_t size = file.Size();
  std::vector<std::uint8_t> block(kZeroScanBlock);
  std::uint64_t at = from, dense = 0;
  while (at < size && dense < kMostZerosRead) {
    const std::uint64_t data = std::min(file.NextDataAt(at), size);
    if (data > at) {
      at = data;
      continue;
    }
    const std::size_t got = file.ReadAt(at, block);
    if (got == 0) break;
    const auto first = std::find_if(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(got),
                                    [](std::uint8_t byte) { return byte != 0; });
    const auto zeros = static_cast<std::uint64_t>(first - block.begin());
    if (zeros < got) return at + zeros - from;
    at += got;
    dense += got;
  }
  return std::min(at, size) - std::min(from, size);
}

ByteWindow ReadWindow(const chunkio::ByteSource& file, std::uint64_t position, std::size_t length) {
  ByteWindow window;
  window.position = position;
  if (position >= file.Size()) return window;
  length = static_cast<std::size_t>(std::min<std::uint64_t>(length, file.Size() - position));
  window.bytes.resize(length);
  window.bytes.resize(file.ReadAt(position, window.bytes));
  return window;
}

std::vector<ByteWindow> SpreadWindows(const chunkio::ByteSource& file, std::uint64_t begin,
                                      std::size_t count, std::size_t length) {
  const std::uint64_t size = file.Size();
  std::vector<ByteWindow> windows;
  if (begin >= size) return windows;
  const std::uint64_t region = size - begin;
  if (region <= std::uint64_t{count} * length) {
    windows.push_back(ReadWindow(file, begin, static_cast<std::size_t>(region)));
    return windows;
  }
  const std::uint64_t stride = (region - length) / (count - 1);
  std::uint64_t covered = begin;  // where the last window read ends
  for (std::size_t i = 0; i < count; ++i) {
    std::uint64_t at = std::max(begin + i * stride, covered);
    at = std::min(file.NextDataAt(at), size);
    if (at >= size) break;
    windows.push_back(ReadWindow(file, at, length));
    covered = windows.back().End();
  }
  return windows;
}

}  // namespace rebuild
