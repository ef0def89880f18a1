#pragma once
// The files of a run, one at a time: the arguments in their order, and with -r each folder among
// them walked for recordings. Lazy, so a run over a million files never holds a list of them:
// only the names of the folders on the way down to the current one.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/file.h"

namespace repair {

struct WalkEntry {
  std::string path;
  std::string error;  // the message when the entry could not be taken (an unreadable folder)
};

// Whether a walk takes a file of this name: ".wav", ".wave", ".rf64" or ".bw64" at its end, in
// any letter case.
bool IsRecordingName(const std::string& name);

class FileWalk {
 public:
  // With `links_in_folders` false, a link met inside a folder is left out, also one to a file:
  // a repair at launch never reaches a file out of its folder through one.
  FileWalk(std::vector<std::string> arguments, bool recursive, bool links_in_folders = true)
      : arguments_(std::move(arguments)), recursive_(recursive), links_in_folders_(links_in_folders) {}

  // The next file or error; nothing when the walk is over.
  std::optional<WalkEntry> Next();

 private:
  struct Child {
    std::string key;  // the name, with '/' behind a folder's
    bool folder;
    bool link;
  };
  struct Folder {
    std::string path;
    platform::FileId id;
    std::vector<Child> children;  // sorted so that paths come in byte order
    std::size_t next = 0;
  };

  std::optional<WalkEntry> NextArgument();
  std::optional<WalkEntry> NextInFolder(Folder& folder);
  // Reads a folder and goes down into it; an entry when it cannot.
  std::optional<WalkEntry> Enter(const std::string& path, bool follow_link);
  bool OnTheWayDown(const platform::FileId& id) const;

  std::vector<std::string> arguments_;
  std::size_t next_argument_ = 0;
  bool recursive_;
  bool links_in_folders_;
  std::vector<Folder> stack_;
};

// How many files a walk of `arguments` takes (errors count as files), for a progress line's
// total; calls `counting` with the count so far as it goes.
template <typename Counting>
std::size_t CountFiles(const std::vector<std::string>& arguments, bool recursive, Counting counting) {
  FileWalk walk(arguments, recursive);
  std::size_t count = 0;
  while (walk.Next()) counting(++count);
  return count;
}

}  // namespace repair
