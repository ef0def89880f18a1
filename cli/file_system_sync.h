#pragma once
// Makes the repairs of one run durable before the program says it is done. A few repaired files
// are synced each (fdatasync: their own blocks only); past that, one sync of each file system
// at the end gives the same guarantee for the whole run at the cost of one flush.

#include <sys/types.h>

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace cli {

class FileSystemSync {
 public:
  // Up to this many files, syncing each costs less than a flush of their file systems.
  static constexpr std::size_t kSyncEachUpTo = 16;

  FileSystemSync() = default;
  FileSystemSync(const FileSystemSync&) = delete;
  FileSystemSync& operator=(const FileSystemSync&) = delete;
  ~FileSystemSync();

  // Notes a file just repaired. The file is opened again at once and held, so a write-back
  // error that comes later is reported to this run.
  void Remember(const std::string& path);

  struct Failure {
    std::string path;     // the repaired file, or one on the file system that failed
    std::string message;  // the I/O error's text
  };
  // Syncs what was noted; one failure for each file or file system that could not store it.
  std::vector<Failure> SyncAll();

 private:
  struct Held {
    int fd;            // open on a repaired file
    std::string path;  // that file's name, for the message
  };
  void HoldFileSystem(dev_t device, int fd, const std::string& path);

  std::size_t remembered_ = 0;
  std::vector<Held> files_;         // each repaired file, while there are few
  std::map<dev_t, Held> devices_;   // one repaired file of each file system
  bool sync_everything_ = false;    // a repaired file could not be opened again
};

}  // namespace cli
