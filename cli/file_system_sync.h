#pragma once
// Makes the repairs of one run durable before the program says it is done. Each repaired file
// is synced through the handle that wrote it, never reopened by its name: a file renamed or
// replaced after its repair must not get another file synced in its place. A few files are
// synced each (fdatasync: their own blocks only), their handles held until then; past that,
// one sync of each file system at the end (syncfs, through a file written there) gives the same
// guarantee for the whole run at the cost of one flush, and keeps the number of open files
// bounded. Where a file system cannot be synced as a whole (Windows), or the limit on open files
// leaves no room to hold one more of its files, each file past the first few is synced as it
// comes, and closed.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/file.h"

namespace cli {

class FileSystemSync {
 public:
  // Up to this many files, syncing each costs less than a flush of their file systems; it is
  // also how many repaired files are held open at once when the limit on open files allows.
  static constexpr std::size_t kSyncEachUpTo = 16;

  // Holds at most `held_at_most` files open at once, as many as the limit on open files leaves
  // room for beside the run's own; 0 syncs each file as it comes.
  explicit FileSystemSync(std::size_t held_at_most = kSyncEachUpTo) : held_at_most_(held_at_most) {}
  FileSystemSync(const FileSystemSync&) = delete;
  FileSystemSync& operator=(const FileSystemSync&) = delete;

  // Takes over `written`, the file a repair of `path` wrote through. Held open, it also keeps
  // a write-back error that comes later for this run to see.
  void Remember(const std::string& path, platform::File written);

  struct Failure {
    std::string path;     // the repaired file, or one on the file system that failed
    std::string message;  // the I/O error's text
  };
  // Syncs what was noted; one failure for each file or file system that could not store it.
  std::vector<Failure> SyncAll();

 private:
  struct Held {
    platform::File file;  // a repaired file, open
    std::string path;     // that file's name when it was repaired, for the message
  };
  void HoldFileSystem(Held file);

  std::size_t held_at_most_;
  bool each_ = true;                // no more files so far than are synced each
  std::vector<Held> files_;                 // each repaired file, while there are few
  std::map<std::uint64_t, Held> devices_;   // past that, one repaired file of each file system
  std::vector<Failure> failures_;           // syncs that could not wait for the end
};

}  // namespace cli
