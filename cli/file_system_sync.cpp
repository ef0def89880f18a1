#include "cli/file_system_sync.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "header/errors.h"

namespace cli {
namespace {

int OpenAgain(const std::string& path) {
  return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
}

}  // namespace

FileSystemSync::~FileSystemSync() {
  for (const Held& file : files_) ::close(file.fd);
  for (const auto& [device, held] : devices_) ::close(held.fd);
}

void FileSystemSync::Remember(const std::string& path) {
  if (++remembered_ == kSyncEachUpTo + 1) {
    // Too many to sync one by one: their file systems are synced instead.
    for (const Held& file : files_) ::close(file.fd);
    files_.clear();
  }
  struct stat info {};
  // Most runs repair files of one file system: a stat tells that one is known already.
  const bool few = remembered_ <= kSyncEachUpTo;
  if (!few && ::stat(path.c_str(), &info) == 0 && devices_.contains(info.st_dev)) return;
  const int fd = OpenAgain(path);
  if (fd < 0 || ::fstat(fd, &info) != 0) {
    // Renamed or removed right after its repair: its file system is no longer known.
    if (fd >= 0) ::close(fd);
    sync_everything_ = true;
    return;
  }
  if (few) files_.push_back({::dup(fd), path});
  HoldFileSystem(info.st_dev, fd, path);
}

void FileSystemSync::HoldFileSystem(dev_t device, int fd, const std::string& path) {
  if (!devices_.emplace(device, Held{fd, path}).second) ::close(fd);
}

std::vector<FileSystemSync::Failure> FileSystemSync::SyncAll() {
  std::vector<Failure> failures;
  if (sync_everything_) ::sync();
  if (remembered_ <= kSyncEachUpTo) {
    for (const Held& file : files_) {
      if (file.fd < 0 || ::fdatasync(file.fd) != 0)
        failures.push_back({file.path, header::IoErrorText(file.fd < 0 ? EIO : errno)});
    }
    return failures;
  }
  for (const auto& [device, held] : devices_) {
    if (::syncfs(held.fd) != 0) failures.push_back({held.path, header::IoErrorText(errno)});
  }
  return failures;
}

}  // namespace cli
