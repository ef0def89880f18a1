#pragma once
// The files of a run, one at a time: the arguments in their order, and with -r each folder among
// them walked for recordings. Lazy, so a run over a million files never holds a list of them:
// only the names of the folders on the way down to the current one.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/file.h"

namespace cli {

struct WalkEntry {
  std::string path;
  std::string error;  // the message when the entry could not be taken (an unreadable folder)
};

// Whether a walk takes a file of this name: ".wav", ".wave", ".rf64" or ".bw64" at its end, in
// any letter case.
bool IsRecordingName(const std::string& name);

class FileWalk {
 public:
  FileWalk(std::vector<std::string> arguments, bool recursive)
      : arguments_(std::move(arguments)), recursive_(recursive) {}

  // The next file or error; nothing when the walk is over.
  std::optional<WalkEntry> Next();

 private:
  struct Child {
    std::string key;  // the name, with '/' behind a folder's
    bool folder;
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

}  // namespace cli
