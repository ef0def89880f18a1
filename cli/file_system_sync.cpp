#include "cli/file_system_sync.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "header/errors.h"

namespace cli {

FileSystemSync::~FileSystemSync() {
  for (const auto& [device, held] : held_) ::close(held.fd);
}

void FileSystemSync::Remember(const std::string& path) {
  // Most runs repair files of one file system: a stat tells that one is known already.
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0 && held_.contains(info.st_dev)) return;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0 || ::fstat(fd, &info) != 0) {
    // Renamed or removed right after its repair: its file system is no longer known.
    if (fd >= 0) ::close(fd);
    sync_everything_ = true;
    return;
  }
  if (!held_.emplace(info.st_dev, Held{fd, path}).second) ::close(fd);
}

std::vector<FileSystemSync::Failure> FileSystemSync::SyncAll() {
  std::vector<Failure> failures;
  if (sync_everything_) ::sync();
  for (const auto& [device, held] : held_) {
    if (::syncfs(held.fd) != 0) failures.push_back({held.path, header::IoErrorText(errno)});
  }
  return failures;
}

}  // namespace cli
