#include "chunkio/byte_source.h"

#include <utility>

#include "platform/file.h"

namespace chunkio {
namespace {

class ReadOnlyFile final : public ByteSource {
 public:
  ReadOnlyFile(platform::File file, std::uint64_t size) : file_(std::move(file)), size_(size) {}

  std::uint64_t Size() const override { return size_; }

  std::size_t ReadAt(std::uint64_t position, std::span<std::uint8_t> buffer) const override {
    platform::ErrorCode ignored = 0;  // fewer bytes than asked is all the reader needs to know
    return file_.ReadAt(position, buffer, ignored);
  }

  std::uint64_t NextDataAt(std::uint64_t position) const override { return file_.NextDataAt(position); }

 private:
  platform::File file_;
  std::uint64_t size_;
};

}  // namespace

std::unique_ptr<ByteSource> OpenReadOnlyFile(const std::string& path) {
  platform::File file;
  if (platform::File::Open(path, platform::File::Access::kRead, file) != 0) return nullptr;
  // A FIFO opens without waiting for a writer, and is refused here as not a regular file.
  platform::FileInfo info;
  if (file.Info(info) != 0 || info.kind != platform::FileKind::kRegular) return nullptr;
  return std::make_unique<ReadOnlyFile>(std::move(file), info.size);
}

}  // namespace chunkio
