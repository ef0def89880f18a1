#include "platform/folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace platform {
namespace {

bool IsFolder(int folder_fd, const dirent& entry) {
  if (entry.d_type != DT_UNKNOWN) return entry.d_type == DT_DIR;
  // Some file systems do not say; a name gone meanwhile is taken as a file and fails as one.
  struct stat info {};
  return ::fstatat(folder_fd, entry.d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
}

bool IsLink(int folder_fd, const dirent& entry) {
  if (entry.d_type != DT_UNKNOWN) return entry.d_type == DT_LNK;
  struct stat info {};
  return ::fstatat(folder_fd, entry.d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode);
}

}  // namespace

Folder::~Folder() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

// O_NOFOLLOW also catches a folder that became a link since it was listed.
ErrorCode Folder::Open(const std::string& path, bool follow_link, Folder& folder) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (follow_link ? 0 : O_NOFOLLOW));
  if (fd < 0) return errno;
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    const int error_number = errno;
    ::close(fd);
    return error_number;
  }
  if (folder.handle_ >= 0) ::close(static_cast<int>(folder.handle_));
  folder.handle_ = fd;
  folder.path_ = path;
  folder.id_ = {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
  return 0;
}

ErrorCode Folder::List(std::vector<FolderEntry>& entries) {
  const int fd = static_cast<int>(handle_);
  DIR* listing = ::fdopendir(fd);
  if (!listing) return errno;
  handle_ = -1;  // closedir closes it
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(listing);
    if (!entry) break;
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    entries.push_back({std::string(name), IsFolder(::dirfd(listing), *entry), IsLink(::dirfd(listing), *entry)});
  }
  const int read_error = errno;
  ::closedir(listing);
  return read_error;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  return folder.ends_with('/') ? folder + name : folder + '/' + name;
}

}  // namespace platform
