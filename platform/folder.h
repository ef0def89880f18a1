#pragma once
// A folder read for a walk: which folder it is, and the names in it. Links met inside a folder
// are never followed into another folder: symbolic links on POSIX, and on Windows the reparse
// points that stand for another place (symbolic links, junctions, mounted volumes); a folder
// that only keeps its data elsewhere (a cloud drive's) is walked as any folder.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/file.h"

namespace platform {

struct FolderEntry {
  std::string name;  // UTF-8 on Windows; the bytes the file system holds on POSIX
  bool is_folder;    // a folder to walk into: not a link to one
  bool is_link = false;  // a link (to a file, a folder, or nothing)
};

class Folder {
 public:
  Folder() = default;
  ~Folder();
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;

  // Opens the folder `path` names. Without `follow_link`, a link there is refused (it became
  // one since it was listed) rather than followed.
  static ErrorCode Open(const std::string& path, bool follow_link, Folder& folder);

  const FileId& Id() const { return id_; }

  // Appends the folder's entries but "." and "..", in no particular order; once only.
  ErrorCode List(std::vector<FolderEntry>& entries);

 private:
  std::intptr_t handle_ = -1;  // a descriptor, or a HANDLE held while the folder is listed
  std::string path_;
  FileId id_;
};

// `name`, found in the folder `folder`, as a path. POSIX joins with "/". Windows joins with
// the separator the folder's path already uses, "\" when it has none: the paths printed read
// as the user wrote the folder.
std::string JoinPath(const std::string& folder, const std::string& name);

}  // namespace platform
