#include "cli/file_system_sync.h"

#include <algorithm>
#include <utility>

#include "header/errors.h"

namespace cli {

void FileSystemSync::Remember(const std::string& path, platform::File written) {
  if (!written) return;
  if (each_ && files_.size() < std::min(kSyncEachUpTo, held_at_most_)) {
    files_.push_back({std::move(written), path});
    return;
  }
  if (each_) {
    // Too many to sync one by one: their file systems are synced instead.
    each_ = false;
    for (Held& file : files_) HoldFileSystem(std::move(file));
    files_.clear();
  }
  HoldFileSystem({std::move(written), path});
}

void FileSystemSync::HoldFileSystem(Held file) {
  platform::FileInfo info;
  if (platform::kCanSyncFileSystem && file.file.Info(info) == 0) {
    // One file of each file system is enough; the others are closed here.
    if (devices_.contains(info.id.device)) return;
    if (devices_.size() < held_at_most_) {
      devices_.emplace(info.id.device, std::move(file));
      return;
    }
  }
  // Its file system unknown, not to be synced as a whole, or with no room left to hold a file
  // of it open, the file is synced on its own rather than left out; it is closed then.
  if (const platform::ErrorCode error = file.file.SyncData())
    failures_.push_back({file.path, header::IoErrorText(error)});
}

std::vector<FileSystemSync::Failure> FileSystemSync::SyncAll() {
  std::vector<Failure> failures = std::move(failures_);
  failures_.clear();
  for (Held& file : files_) {
    if (const platform::ErrorCode error = file.file.SyncData())
      failures.push_back({file.path, header::IoErrorText(error)});
  }
  for (auto& [device, held] : devices_) {
    if (const platform::ErrorCode error = held.file.SyncFileSystem())
      failures.push_back({held.path, header::IoErrorText(error)});
  }
  files_.clear();
  devices_.clear();
  return failures;
}

}  // namespace cli
