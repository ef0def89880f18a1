#include "header/wave_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

#include "header/errors.h"

namespace header {
namespace {

// Linux says ENOENT both for a missing file and for a missing folder on its path; the user is
// told which of the two it is.
int OpenErrorNumber(const std::string& path, int error_number) {
  if (error_number != ENOENT) return error_number;
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  std::error_code ignored;
  if (!folder.empty() && !std::filesystem::is_directory(folder, ignored)) return ENOTDIR;
  return ENOENT;
}

IoError PathError(const std::string& path, int error_number) {
  return IoError::FromErrno(OpenErrorNumber(path, error_number));
}

}  // namespace

WaveFile::WaveFile(const std::string& path, Mode mode) : mode_(mode) {
  // Linux opens "" as nothing at all; the user gets an I/O error, as for any unusable name.
  if (path.empty()) throw IoError::FromErrno(EINVAL);
  const int access = mode == Mode::kUpdate ? O_RDWR : O_RDONLY;
  // O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused just below.
  fd_ = ::open(path.c_str(), access | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd_ < 0) throw PathError(path, errno);
  struct stat info {};
  if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
    const bool folder = S_ISDIR(info.st_mode);
    ::close(fd_);
    throw folder ? IoError::FromErrno(EISDIR) : IoError::NotRegularFile();
  }
  device_ = info.st_dev;
  inode_ = info.st_ino;
  size_at_open_ = static_cast<std::uint64_t>(info.st_size);
}

WaveFile::~WaveFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::uint64_t WaveFile::Size() const {
  struct stat info {};
  if (::fstat(fd_, &info) != 0) throw IoError::FromErrno(errno);
  return static_cast<std::uint64_t>(info.st_size);
}

std::size_t WaveFile::ReadAt(std::uint64_t position, std::span<std::uint8_t> buffer) const {
  const std::size_t done = chunkio::ReadFully(fd_, position, buffer);
  ApplyPendingWrites(position, buffer.first(done));
  return done;
}

void WaveFile::ReadExact(std::uint64_t position, std::span<std::uint8_t> buffer) const {
  errno = 0;
  if (ReadAt(position, buffer) == buffer.size()) return;
  if (errno != 0 && errno != EINTR) throw IoError::FromErrno(errno);
  throw IoError::ReadBeyondEnd();
}

void WaveFile::WriteExact(std::uint64_t position, std::span<const std::uint8_t> bytes) {
  if (mode_ == Mode::kDryRun) {
    pending_.push_back({position, {bytes.begin(), bytes.end()}});
    return;
  }
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done,
                               static_cast<off_t>(position + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw IoError::FromErrno(errno);
    if (n == 0) throw IoError::FromErrno(EIO);
    done += static_cast<std::size_t>(n);
  }
}

void WaveFile::CheckStillAt(const std::string& path) const {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) throw PathError(path, errno);
  if (info.st_dev != device_ || info.st_ino != inode_) throw Refusal(refusal::kFileReplaced);
  if (mode_ == Mode::kUpdate && ::access(path.c_str(), W_OK) != 0) throw PathError(path, errno);
}

void WaveFile::SyncData() {
  if (mode_ == Mode::kDryRun) return;
  while (::fdatasync(fd_) != 0) {
    if (errno != EINTR) throw IoError::FromErrno(errno);
  }
}

void WaveFile::Close() {
  const int fd = std::exchange(fd_, -1);
  if (fd >= 0 && ::close(fd) != 0) throw IoError::FromErrno(errno);
}

int WaveFile::Release() { return std::exchange(fd_, -1); }

void WaveFile::ApplyPendingWrites(std::uint64_t position, std::span<std::uint8_t> buffer) const {
  const std::uint64_t end = position + buffer.size();
  for (const PendingWrite& write : pending_) {
    const std::uint64_t from = std::max(position, write.position);
    const std::uint64_t to = std::min(end, write.position + write.bytes.size());
    for (std::uint64_t at = from; at < to; ++at)
      buffer[at - position] = write.bytes[at - write.position];
  }
}

}  // namespace header
