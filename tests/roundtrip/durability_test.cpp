// A repair is on the disk before it is reported. This test program defines fdatasync (and
// pwrite) itself, so the correction's calls land here: a sync records what the file held at
// that moment, and it can fail the way a disk that loses its writes makes it fail.

#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "header/correction.h"
#include "header/errors.h"
#include "header/header_view.h"
#include "support/riff_builder.h"
#include "support/temp_dir.h"

namespace {

struct SyncSpy {
  bool fail = false;
  bool trickle = false;               // pwrite takes one byte a call, as it may
  std::vector<fixtures::Bytes> seen;  // the file's first 44 bytes at each sync
};
SyncSpy spy;

}  // namespace

// A write may store fewer bytes than asked without failing; the correction asks again for the
// rest. Here every write stores one byte.
extern "C" ssize_t pwrite(int fd, const void* bytes, size_t count, off_t offset) {
  return static_cast<ssize_t>(
      ::syscall(SYS_pwrite64, fd, bytes, spy.trickle && count > 1 ? 1 : count, offset));
}

extern "C" int fdatasync(int fd) {
  fixtures::Bytes head(44);
  head.resize(static_cast<std::size_t>(std::max<ssize_t>(0, ::pread(fd, head.data(), 44, 0))));
  spy.seen.push_back(head);
  if (spy.fail) {
    errno = EIO;
    return -1;
  }
  return static_cast<int>(::syscall(SYS_fdatasync, fd));
}

namespace {

using fixtures::Bytes;

Bytes Damaged() {
  Bytes bytes = fixtures::CanonicalWave(956).RiffSize(0).Build();
  fixtures::SetLe32(bytes, 40, 0);
  return bytes;
}

class Durability : public ::testing::Test {
 protected:
  void SetUp() override { spy = {}; }
  void TearDown() override { spy = {}; }
  fixtures::TempDir dir_;
};

TEST_F(Durability, BothFieldsAreSyncedBeforeTheCommandEnds) {
  const std::string path = dir_.Write("f.wav", Damaged());
  header::MemoryView view(path);
  ASSERT_TRUE(header::CorrectFile(view));
  const Bytes repaired = fixtures::CanonicalWave(956).Build();
  ASSERT_EQ(spy.seen.size(), 1u);
  EXPECT_TRUE(spy.seen[0] == Bytes(repaired.begin(), repaired.begin() + 44));
}

TEST_F(Durability, FailingSyncIsAnIoErrorNotARepair) {
  spy.fail = true;
  const std::string path = dir_.Write("f.wav", Damaged());
  header::MemoryView view(path);
  std::string raised;
  try {
    header::CorrectFile(view);
  } catch (const header::IoError& error) {
    raised = error.what();
  }
  EXPECT_EQ(raised, "I/O error 5");
}

TEST_F(Durability, ShortWritesAreCompleted) {
  spy.trickle = true;
  const std::string path = dir_.Write("f.wav", Damaged());
  header::MemoryView view(path);
  ASSERT_TRUE(header::CorrectFile(view));
  EXPECT_TRUE(fixtures::ReadFile(path) == fixtures::CanonicalWave(956).Build());
}

// A refusal after the RIFF size was written (no data chunk) comes once that write is on the disk.
TEST_F(Durability, AWriteBeforeARefusalIsSyncedToo) {
  const Bytes no_data = fixtures::Riff().Chunk("fmt ", fixtures::PcmFormat(8000, 1, 16)).RiffSize(0).Build();
  header::MemoryView view(dir_.Write("f.wav", no_data));
  ASSERT_FALSE(header::CorrectFile(view));
  ASSERT_EQ(spy.seen.size(), 1u);
  EXPECT_EQ(fixtures::GetLe32(spy.seen[0], 4), no_data.size() - 8);
}

// The dry run never writes, and the command-line tool syncs each file system once at the end.
TEST_F(Durability, DryRunAndUnsyncedModesDoNotSync) {
  for (const auto mode : {header::CorrectionMode::kDryRun, header::CorrectionMode::kWriteUnsynced}) {
    header::MemoryView view(dir_.Write("f.wav", Damaged()));
    ASSERT_TRUE(header::CorrectFile(view, mode));
  }
  EXPECT_TRUE(spy.seen.empty());
}

}  // namespace
