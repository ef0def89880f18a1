#pragma once
// Makes the repairs of one run durable before the program says it is done. Syncing each file as
// it is repaired costs a disk flush per file; one sync of each file system at the end gives the
// same guarantee for the whole run.

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

namespace cli {

class FileSystemSync {
 public:
  FileSystemSync() = default;
  FileSystemSync(const FileSystemSync&) = delete;
  FileSystemSync& operator=(const FileSystemSync&) = delete;
  ~FileSystemSync();

  // Notes the file system of a file just repaired.
  void Remember(const std::string& path);

  struct Failure {
    std::string path;     // a repaired file on the file system that failed
    std::string message;  // the I/O error's text
  };
  // Syncs every file system noted so far; one failure for each that could not store its bytes.
  std::vector<Failure> SyncAll();

 private:
  struct Held {
    int fd;            // open on a repaired file, so the file system stays reachable
    std::string path;  // that file's name, for the message
  };
  std::map<dev_t, Held> held_;
  bool sync_everything_ = false;  // a repaired file could not be opened again
};

}  // namespace cli
