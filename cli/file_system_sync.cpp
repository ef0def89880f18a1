#include "cli/file_system_sync.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "header/errors.h"

namespace cli {
namespace {

template <typename Call>
int Retried(Call call) {
  int result = 0;
  while ((result = call()) != 0 && errno == EINTR) {
  }
  return result;
}

}  // namespace

void FileSystemSync::Remember(const std::string& path, Descriptor written) {
  if (!written) return;
  if (each_ && files_.size() < kSyncEachUpTo) {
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
  struct stat info {};
  if (::fstat(file.fd.get(), &info) != 0) {
    // Its file system unknown, the file is synced on its own rather than left out.
    if (Retried([&] { return ::fdatasync(file.fd.get()); }) != 0)
      failures_.push_back({file.path, header::IoErrorText(errno)});
    return;
  }
  // One descriptor of each file system is enough; the others are closed here.
  devices_.try_emplace(info.st_dev, std::move(file));
}

std::vector<FileSystemSync::Failure> FileSystemSync::SyncAll() {
  std::vector<Failure> failures = std::move(failures_);
  failures_.clear();
  for (const Held& file : files_) {
    if (Retried([&] { return ::fdatasync(file.fd.get()); }) != 0)
      failures.push_back({file.path, header::IoErrorText(errno)});
  }
  // Not a structured binding: clang 14 cannot capture one in a lambda.
  for (const auto& entry : devices_) {
    const Held& held = entry.second;
    if (Retried([&] { return ::syncfs(held.fd.get()); }) != 0)
      failures.push_back({held.path, header::IoErrorText(errno)});
  }
  files_.clear();
  devices_.clear();
  return failures;
}

}  // namespace cli
