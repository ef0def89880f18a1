#include "chunkio/byte_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace chunkio {
namespace {

class ReadOnlyFile final : public ByteSource {
 public:
  ReadOnlyFile(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
  ~ReadOnlyFile() override { ::close(fd_); }
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

  std::uint64_t Size() const override { return size_; }

  std::size_t ReadAt(std::uint64_t position, std::span<std::uint8_t> buffer) const override {
    return ReadFully(fd_, position, buffer);
  }

 private:
  int fd_;
  std::uint64_t size_;
};

}  // namespace

std::size_t ReadFully(int fd, std::uint64_t position, std::span<std::uint8_t> buffer) {
  std::size_t done = 0;
  while (done < buffer.size()) {
    const ssize_t n =
        ::pread(fd, buffer.data() + done, buffer.size() - done, static_cast<off_t>(position + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

std::unique_ptr<ByteSource> OpenReadOnlyFile(const std::string& path) {
  if (path.empty()) return nullptr;
  // O_NONBLOCK so that opening a FIFO returns at once; it is then refused as not a regular file.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<ReadOnlyFile>(fd, static_cast<std::uint64_t>(info.st_size));
}

}  // namespace chunkio
