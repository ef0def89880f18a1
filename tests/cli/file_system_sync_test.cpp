// The sync of a run's repairs, on files handed over open by the repairs. Run with the sync shim
// preloaded, which logs each sync with the device and inode of the file it reached: the file
// synced must be the one written, also when its name was given to another file after its repair.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/file_system_sync.h"
#include "platform/file.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using cli::FileSystemSync;

std::string IdOf(std::uint64_t device, std::uint64_t inode) {
  return std::to_string(device) + ":" + std::to_string(inode);
}

std::vector<std::string> LogLines(const fs::path& log) {
  const std::vector<std::uint8_t> bytes = fixtures::ReadFile(log.string());
  std::vector<std::string> lines;
  std::istringstream in(std::string(bytes.begin(), bytes.end()));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::size_t OpenDescriptors() {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

// Each file is written through a descriptor, then renamed away and its name given to a new
// file before the descriptor is handed over: the sync must reach the files written, never the
// newcomers, and hold no more descriptors than it is allowed (all 16 when the limit on open files
// leaves room, fewer under a low one, none at all when there is no room to spare).
TEST(FileSystemSync, SyncsTheFilesWrittenNotTheNamesNewcomers) {
  constexpr std::size_t kEach = FileSystemSync::kSyncEachUpTo;
  struct Row {
    std::size_t held;   // the most files the sync may hold open
    std::size_t files;
    const char* calls;  // what the log must show for each sync
  };
  for (const Row row : {Row{kEach, 3, "fdatasync"}, Row{kEach, kEach, "fdatasync"}, Row{kEach, 40, "syncfs"},
                        Row{4, 4, "fdatasync"}, Row{4, 5, "syncfs"}, Row{1, 2, "syncfs"}, Row{0, 3, "fdatasync"}}) {
    SCOPED_TRACE(std::to_string(row.files) + " files, " + std::to_string(row.held) + " held");
    const fixtures::TempDir folder;
    const fs::path log = folder.path() / "sync.log";
    ASSERT_EQ(::setenv("SYNC_LOG", log.c_str(), 1), 0);
    std::set<std::string> written, newcomers;
    const std::size_t open_before = OpenDescriptors();
    {
      FileSystemSync durable(row.held);
      for (std::size_t i = 0; i < row.files; ++i) {
        const std::string path = folder.Write("r" + std::to_string(i) + ".wav", {'R', 'I', 'F', 'F'});
        platform::File file;
        ASSERT_EQ(platform::File::Open(path, platform::File::Access::kReadWrite, file), 0);
        ASSERT_EQ(file.WriteAt(0, std::vector<std::uint8_t>{0x10, 0, 0, 0}), 0);
        platform::FileInfo opened;
        ASSERT_EQ(file.Info(opened), 0);
        written.insert(IdOf(opened.id.device, opened.id.index));
        fs::rename(path, path + ".old");
        folder.Write("r" + std::to_string(i) + ".wav", {'n', 'e', 'w'});
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        newcomers.insert(IdOf(info.st_dev, info.st_ino));
        durable.Remember(path, std::move(file));
      }
      EXPECT_LE(OpenDescriptors(), open_before + row.held);
      EXPECT_TRUE(durable.SyncAll().empty());
    }
    EXPECT_EQ(OpenDescriptors(), open_before) << "descriptors left open";
    ::unsetenv("SYNC_LOG");

    const std::vector<std::string> lines = LogLines(log);
    ASSERT_FALSE(lines.empty()) << "no sync logged: is the sync shim preloaded?";
    EXPECT_EQ(lines.size(), row.calls == std::string("syncfs") ? 1 : row.files);
    for (const std::string& line : lines) {
      const std::string call = line.substr(0, line.find(' '));
      const std::string id = line.substr(line.find(' ') + 1);
      EXPECT_EQ(call, row.calls) << line;
      EXPECT_TRUE(written.contains(id)) << line << ": not a file that was written";
      EXPECT_FALSE(newcomers.contains(id)) << line << ": the file now under the name";
    }
  }
}

// Past the files synced each, one file of each file system is held; a file system met once no
// more may be held gets its file synced at once, never left out. Needs a second file system
// (tmpfs on /dev/shm) beside the temporary folder's.
TEST(FileSystemSync, SyncsAFileAtOnceWhenNoMoreFileSystemsFit) {
  const fixtures::TempDir folder;
  const fs::path elsewhere = "/dev/shm/wavheader-sync-test-" + std::to_string(::getpid());
  struct stat here {}, there {};
  if (::stat(folder.path().c_str(), &here) != 0 || ::stat("/dev/shm", &there) != 0 ||
      here.st_dev == there.st_dev || ::access("/dev/shm", W_OK) != 0)
    GTEST_SKIP() << "no second file system to write to";
  const fs::path log = folder.path() / "sync.log";
  ASSERT_EQ(::setenv("SYNC_LOG", log.c_str(), 1), 0);
  std::vector<std::string> ids;
  const auto written = [&](const fs::path& path) {
    fixtures::WriteFile(path, {'R', 'I', 'F', 'F'});
    platform::File file;
    EXPECT_EQ(platform::File::Open(path.string(), platform::File::Access::kReadWrite, file), 0);
    EXPECT_EQ(file.WriteAt(0, std::vector<std::uint8_t>{0x10, 0, 0, 0}), 0);
    platform::FileInfo info;
    EXPECT_EQ(file.Info(info), 0);
    ids.push_back(IdOf(info.id.device, info.id.index));
    return file;
  };
  const std::size_t open_before = OpenDescriptors();
  {
    FileSystemSync durable(1);
    durable.Remember("a.wav", written(folder.path() / "a.wav"));
    durable.Remember("b.wav", written(folder.path() / "b.wav"));  // past 1: a's file system held
    durable.Remember("c.wav", written(elsewhere));                 // no room for a second one
    EXPECT_LE(OpenDescriptors(), open_before + 1);
    EXPECT_EQ(LogLines(log), std::vector<std::string>{"fdatasync " + ids[2]}) << "c.wav not synced at once";
    EXPECT_TRUE(durable.SyncAll().empty());
  }
  ::unsetenv("SYNC_LOG");
  fs::remove(elsewhere);
  EXPECT_EQ(OpenDescriptors(), open_before) << "descriptors left open";
  EXPECT_EQ(LogLines(log), (std::vector<std::string>{"fdatasync " + ids[2], "syncfs " + ids[0]}));
}

}  // namespace
