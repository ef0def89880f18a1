// One file's check and repair as every caller gets it, and the policy of a repair at launch:
// what is skipped, what is kept, and what a folder's walk takes.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/file.h"
#include "repair/file_repair.h"
#include "repair/folder_repair.h"
#include "support/riff_builder.h"
#include "support/temp_dir.h"

namespace {

using fixtures::Bytes;
using repair::Outcome;
using repair::Skip;
using repair::Status;

constexpr std::int64_t kSecond = 1'000'000'000;
constexpr std::int64_t kHour = 3600 * kSecond;

// A recording cut off before its sizes were patched: both 0.
Bytes CutOff() {
  Bytes file = fixtures::CanonicalWave(1000).Build();
  fixtures::SetLe32(file, 4, 0);
  fixtures::SetLe32(file, 40, 0);
  return file;
}

platform::File Opened(const std::string& path, platform::File::Access access = platform::File::Access::kRead) {
  platform::File file;
  EXPECT_EQ(platform::File::Open(path, access, file), 0) << path;
  return file;
}

std::int64_t ModifiedTime(const std::string& path) {
  std::int64_t time = 0;
  EXPECT_EQ(Opened(path).ModifiedTime(time), 0);
  return time;
}

// Gives the file a modification time `ago` before now, as a recording finished then has.
void Age(const std::string& path, std::int64_t ago) {
  platform::File file = Opened(path, platform::File::Access::kReadWrite);
  std::int64_t now = 0;
  ASSERT_EQ(file.ModifiedTime(now), 0);  // just written: now
  ASSERT_EQ(file.SetModifiedTime(now - ago), 0);
}

struct Case {
  const char* name;
  Bytes bytes;
  Status check, fix;
  repair::Sizes before, after;
};

class FileRepairCases : public testing::TestWithParam<Case> {};

// Check says what fix does, and the sizes before and after are the file's.
TEST_P(FileRepairCases, CheckForetellsFix) {
  const Case& c = GetParam();
  fixtures::TempDir dir;
  const std::string path = dir.Write("take.wav", c.bytes);
  const Outcome checked = repair::Check(path);
  EXPECT_EQ(checked.status, c.check) << checked.message;
  EXPECT_EQ(fixtures::ReadFile(path), c.bytes) << "check wrote";
  EXPECT_EQ(repair::Fix(path, {.dry_run = true}).status, c.check);
  EXPECT_EQ(fixtures::ReadFile(path), c.bytes) << "a dry run wrote";

  const Outcome fixed = repair::Fix(path);
  EXPECT_EQ(fixed.status, c.fix) << fixed.message;
  EXPECT_EQ(fixed.before, c.before);
  EXPECT_EQ(fixed.after, c.after);
  EXPECT_EQ(checked.after, fixed.after);
  EXPECT_FALSE(fixed.written) << "the repair is synced and closed before it is reported";
  if (c.fix == Status::kRepaired) {
    EXPECT_EQ(repair::Check(path).status, Status::kOk);
  }
  if (c.fix == Status::kRefused || c.fix == Status::kError) {
    EXPECT_FALSE(fixed.message.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, FileRepairCases,
    testing::Values(
        Case{"healthy", fixtures::CanonicalWave(1000).Build(), Status::kOk, Status::kOk,
             {1044, 1036, 44, 1000, 0}, {1044, 1036, 44, 1000, 0}},
        Case{"cut_off", CutOff(), Status::kNeedsRepair, Status::kRepaired, {1044, 0, 44, 0, 0},
             {1044, 1036, 44, 1000, 0}},
        Case{"not_riff", Bytes(64, 0x55), Status::kRefused, Status::kRefused, {}, {}},
        Case{"no_data_chunk", fixtures::Riff().Chunk("fmt ", fixtures::PcmFormat(8000, 1, 16)).RiffSize(0).Build(),
             Status::kRefused, Status::kRefused, {36, 0, 0, 0, 0}, {36, 28, 0, 0, 0}}),
    [](const testing::TestParamInfo<Case>& row) { return row.param.name; });

TEST(FileRepair, FileThatCannotBeOpenedIsAnErrorInWords) {
  fixtures::TempDir dir;
  const Outcome outcome = repair::Fix((dir.path() / "gone.wav").string());
  EXPECT_EQ(outcome.status, Status::kError);
  EXPECT_EQ(outcome.message, "File not found.");
}

// The policy of a repair at each launch of a recorder.
class Policy : public testing::Test {
 protected:
  std::string Take(std::int64_t ago = kHour) {
    const std::string path = dir_.Write("take.wav", CutOff());
    Age(path, ago);
    return path;
  }
  fixtures::TempDir dir_;
};

TEST_F(Policy, FileChangedWithinMinAgeIsSkippedUntouched) {
  const repair::FixOptions options{.min_age_seconds = 30};
  for (const std::int64_t ago : {std::int64_t{0}, 29 * kSecond, -kHour /* a clock ahead */}) {
    const std::string path = Take(ago);
    const Outcome outcome = repair::Fix(path, options);
    EXPECT_EQ(outcome.status, Status::kSkipped) << ago;
    EXPECT_EQ(outcome.skip, Skip::kTooRecent);
    EXPECT_NE(outcome.message.find("less than 30 s"), std::string::npos) << outcome.message;
    EXPECT_EQ(fixtures::ReadFile(path), CutOff());
  }
  EXPECT_EQ(repair::Fix(Take(31 * kSecond), options).status, Status::kRepaired);
}

TEST_F(Policy, FileOpenForWritingElsewhereIsSkipped) {
  const std::string path = Take();
  const repair::FixOptions options{.skip_open_for_writing = true};
  {
    platform::File recorder = Opened(path, platform::File::Access::kReadWrite);
    const Outcome outcome = repair::Fix(path, options);
    if (platform::OpenForWriting(path) == platform::Writers::kUnknown) GTEST_SKIP() << "no leases here";
    EXPECT_EQ(outcome.status, Status::kSkipped);
    EXPECT_EQ(outcome.skip, Skip::kOpenForWriting);
    EXPECT_EQ(fixtures::ReadFile(path), CutOff());
    // A reader does not stand in the way.
    recorder = Opened(path);
    EXPECT_EQ(repair::Fix(path, {.dry_run = true, .skip_open_for_writing = true}).status, Status::kNeedsRepair);
  }
  EXPECT_EQ(repair::Fix(path, options).status, Status::kRepaired);
}

TEST_F(Policy, FileLockedByAnotherRepairerIsSkipped) {
  const std::string path = Take();
  {
    platform::File other_repairer = Opened(path);
    ASSERT_EQ(other_repairer.TryLock(), 0);
    const Outcome outcome = repair::Fix(path);
    EXPECT_EQ(outcome.status, Status::kSkipped);
    EXPECT_EQ(outcome.skip, Skip::kLocked);
    EXPECT_EQ(fixtures::ReadFile(path), CutOff());
    // A look writes nothing: no lock needed.
    EXPECT_EQ(repair::Fix(path, {.dry_run = true}).status, Status::kNeedsRepair);
  }
  EXPECT_EQ(repair::Fix(path).status, Status::kRepaired);
  // The repair let its lock go.
  EXPECT_EQ(Opened(path).TryLock(), 0);
}

TEST_F(Policy, ModificationTimeIsKeptWhenAsked) {
  const std::string kept = Take(2 * kHour);
  const std::int64_t before = ModifiedTime(kept);
  EXPECT_EQ(repair::Fix(kept, {.keep_mtime = true}).status, Status::kRepaired);
  EXPECT_EQ(ModifiedTime(kept), before);

  const std::string changed = dir_.Write("other.wav", CutOff());
  Age(changed, 2 * kHour);
  EXPECT_EQ(repair::Fix(changed).status, Status::kRepaired);
  EXPECT_GT(ModifiedTime(changed), before + kHour);
}

std::vector<std::string> Walked(const std::string& folder, const repair::FolderPolicy& policy,
                                std::vector<Status>* statuses = nullptr) {
  std::vector<std::string> names;
  repair::FolderRepair walk(folder, policy);
  while (auto done = walk.Next()) {
    names.push_back(std::filesystem::path(done->path).lexically_relative(folder).generic_string());
    if (statuses) statuses->push_back(done->outcome.status);
  }
  return names;
}

TEST(FolderRepair, WalksRecordingsOnceSkippingWhatMayStillRecord) {
  fixtures::TempDir dir;
  const auto& root = dir.path();
  std::filesystem::create_directories(root / "day" / "old");
  const std::string old_take = dir.Write("day/old/a.WAV", CutOff());
  Age(old_take, kHour);
  dir.Write("day/now.wav", CutOff());
  dir.Write("notes.txt", CutOff());
  std::vector<Status> statuses;
  EXPECT_EQ(Walked(root.string(), {}, &statuses), (std::vector<std::string>{"day/now.wav", "day/old/a.WAV"}));
  EXPECT_EQ(statuses, (std::vector<Status>{Status::kSkipped, Status::kRepaired}));
}

#if !defined(_WIN32)
// A link in the folder could lead out of it; a file with two names is one file.
TEST(FolderRepair, FollowsNoLinkAndTakesAFileOnce) {
  fixtures::TempDir outside, dir;
  const std::string elsewhere = outside.Write("elsewhere.wav", CutOff());
  std::filesystem::create_symlink(elsewhere, dir.path() / "link.wav");
  const std::string take = dir.Write("b.wav", CutOff());
  Age(take, kHour);
  std::filesystem::create_hard_link(take, dir.path() / "c.wav");
  EXPECT_EQ(Walked(dir.path().string(), {}), (std::vector<std::string>{"b.wav"}));
  EXPECT_EQ(fixtures::ReadFile(elsewhere), CutOff());
}
#endif

}  // namespace
