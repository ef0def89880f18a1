#include "cli/file_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "header/errors.h"

namespace cli {
namespace {

constexpr std::string_view kRecordingEndings[] = {".wav", ".wave", ".rf64", ".bw64"};

WalkEntry Failed(std::string path, int error_number) {
  return {std::move(path), header::ErrorBoxText(header::IoErrorText(error_number))};
}

std::string Join(const std::string& folder, const std::string& name) {
  return folder.ends_with('/') ? folder + name : folder + '/' + name;
}

// The text lists one file per line; a name that breaks a line would read as two entries.
bool HoldsNewline(const std::string& name) { return name.find('\n') != std::string::npos; }

WalkEntry NewlineInName(std::string path) {
  std::replace(path.begin(), path.end(), '\n', '?');
  return {std::move(path), "Name contains a newline: not read."};
}

bool IsFolder(int folder_fd, const dirent& entry) {
  if (entry.d_type != DT_UNKNOWN) return entry.d_type == DT_DIR;
  // Some file systems do not say; a name gone meanwhile is taken as a file and fails as one.
  struct stat info {};
  return ::fstatat(folder_fd, entry.d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
}

// A folder's sort key ends in '/': "a/x.wav" sorts after "a.wav" and "a-b/y.wav" as their whole
// paths do, so walking in key order gives the byte order of the paths.
std::string SortKey(std::string name, bool folder) { return folder ? name + '/' : name; }

}  // namespace

bool IsRecordingName(const std::string& name) {
  std::string lower = name;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : char(c); });
  return std::any_of(std::begin(kRecordingEndings), std::end(kRecordingEndings),
                     [&](std::string_view ending) { return std::string_view(lower).ends_with(ending); });
}

std::optional<WalkEntry> FileWalk::Next() {
  for (;;) {
    if (!stack_.empty()) {
      Folder& top = stack_.back();
      if (top.next == top.children.size()) {
        stack_.pop_back();
      } else if (auto entry = NextInFolder(top)) {
        return entry;
      }
      continue;
    }
    if (next_argument_ == arguments_.size()) return std::nullopt;
    if (auto entry = NextArgument()) return entry;
  }
}

// A file named on the command line is always taken, whatever its name; a folder is walked only
// with -r (without, it is the error it always was), and through a symbolic link named there.
std::optional<WalkEntry> FileWalk::NextArgument() {
  const std::string& argument = arguments_[next_argument_++];
  struct stat info {};
  if (recursive_ && ::stat(argument.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
    return Enter(argument, true);
  return WalkEntry{argument, {}};
}

// `folder` is not used after Enter, which may move it.
std::optional<WalkEntry> FileWalk::NextInFolder(Folder& folder) {
  const Child& child = folder.children[folder.next++];
  const std::string name = child.folder ? child.key.substr(0, child.key.size() - 1) : child.key;
  std::string path = Join(folder.path, name);
  if (!child.folder && !IsRecordingName(name)) return std::nullopt;
  if (HoldsNewline(name)) return NewlineInName(std::move(path));
  if (child.folder) return Enter(path, false);
  return WalkEntry{std::move(path), {}};
}

// Links met inside a folder are never followed into another folder: O_NOFOLLOW also catches a
// folder that became a link since it was listed.
std::optional<WalkEntry> FileWalk::Enter(const std::string& path, bool follow_link) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (follow_link ? 0 : O_NOFOLLOW));
  if (fd < 0) return Failed(path, errno);
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    const int error_number = errno;
    ::close(fd);
    return Failed(path, error_number);
  }
  // A folder mounted inside itself would be walked for ever.
  if (OnTheWayDown(info.st_dev, info.st_ino)) {
    ::close(fd);
    return WalkEntry{path, "Folder inside itself: not walked again."};
  }
  DIR* listing = ::fdopendir(fd);
  if (!listing) {
    const int error_number = errno;
    ::close(fd);
    return Failed(path, error_number);
  }
  Folder folder{path, info.st_dev, info.st_ino, {}, 0};
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(listing);
    if (!entry) break;
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    const bool is_folder = IsFolder(::dirfd(listing), *entry);
    folder.children.push_back({SortKey(std::string(name), is_folder), is_folder});
  }
  const int read_error = errno;
  ::closedir(listing);
  if (read_error != 0) return Failed(path, read_error);
  std::sort(folder.children.begin(), folder.children.end(),
            [](const Child& a, const Child& b) { return a.key < b.key; });
  stack_.push_back(std::move(folder));
  return std::nullopt;
}

bool FileWalk::OnTheWayDown(dev_t device, ino_t inode) const {
  return std::any_of(stack_.begin(), stack_.end(),
                     [&](const Folder& f) { return f.device == device && f.inode == inode; });
}

}  // namespace cli
