// Faults while a file is being repaired. The correction analyses the file twice and writes one
// size field after each analysis; the view's repaint at the end of each analysis is where these
// tests strike: before the first write (repaint 1) or between the two writes (repaint 2).
//
// Whatever happens, the user gets a clear error, nothing is written to a file that was not
// analysed, and a failed write is never reported as a repair.

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "header/correction.h"
#include "header/errors.h"
#include "header/header_view.h"
#include "support/riff_builder.h"
#include "support/temp_dir.h"

namespace {

using fixtures::Bytes;
namespace fs = std::filesystem;

// A damaged recording: RIFF size and data size 0. Repaired, bytes 4..7 hold 992 (E0 03 00 00)
// and bytes 40..43 hold 956 (BC 03 00 00).
Bytes Damaged() {
  Bytes bytes = fixtures::CanonicalWave(956).RiffSize(0).Build();
  fixtures::SetLe32(bytes, 40, 0);
  return bytes;
}
Bytes RiffSizeOnly() {
  Bytes bytes = Damaged();
  fixtures::SetLe32(bytes, 4, 992);
  return bytes;
}
Bytes Repaired() { return fixtures::CanonicalWave(956).Build(); }

// A view that does something to the file at one of the correction's repaints.
class SabotageView : public header::MemoryView {
 public:
  SabotageView(std::string path, int strike_at, std::function<void()> strike)
      : MemoryView(std::move(path)), strike_at_(strike_at), strike_(std::move(strike)) {}
  void RepaintPending() override {
    if (++repaints_ == strike_at_) strike_();
  }
  int repaints() const { return repaints_; }

 private:
  int strike_at_;
  std::function<void()> strike_;
  int repaints_ = 0;
};

// What a correction ended in, as one line of text: "repaired", "dialog: <text>" or
// "error: <text>".
std::string Correct(header::HeaderView& view) {
  try {
    if (header::CorrectFile(view)) return "repaired";
    const auto& dialogs = static_cast<header::MemoryView&>(view).Dialogs();
    return "dialog: " + (dialogs.empty() ? std::string("(none)") : dialogs.back());
  } catch (const header::IoError& error) {
    return std::string("error: ") + error.what();
  }
}

#if !defined(_WIN32)
// Runs `body` in a child process (for what must not touch the test process: a user id, a file
// size limit) and returns the line it reported.
std::string InChild(const std::function<std::string()>& body) {
  int fds[2];
  if (::pipe(fds) != 0) return "pipe failed";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(fds[0]);
    const std::string line = body();
    (void)!::write(fds[1], line.data(), line.size());
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string line;
  char buffer[256];
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) line.append(buffer, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child failed: " + line;
  return line;
}
#endif

// --- The path changes under the correction -------------------------------------------------

struct PathFault {
  const char* name;
  int strike_at;
  // Does it to `path` (the file under correction); `aside` is a free name in the same folder.
  void (*strike)(const std::string& path, const std::string& aside);
  const char* outcome;
  Bytes (*analysed_file_after)();  // the file that was opened, wherever it is now
};
void PrintTo(const PathFault& value, std::ostream* out) { *out << value.name; }

#if !defined(_WIN32)
void Remove(const std::string& path, const std::string&) { fs::remove(path); }
void RemoveFolder(const std::string& path, const std::string&) {
  fs::remove_all(fs::path(path).parent_path());
}
#endif
// Another recording takes the name, as a save from another program or a copy over it does.
void Replace(const std::string& path, const std::string& aside) {
  fs::rename(path, aside);  // the analysed file, kept to look at
  fixtures::TempDir scratch;
  const std::string other = scratch.Write("other.wav", fixtures::CanonicalWave(100).RiffSize(0).Build());
  fs::copy_file(other, path);
}

const PathFault kPathFaults[] = {
#if !defined(_WIN32)
    // Windows removes a file that is open only once its last handle closes; until then its name
    // answers "access denied", or is gone at once on newer NTFS volumes, and Wine shows it as
    // still there. What the check before a write then meets depends on the system under the
    // test, not on the repair; and a folder that holds an open file cannot be removed at all.
    {"removed_before_first_write", 1, Remove, "error: File not found", Damaged},
    {"removed_between_writes", 2, Remove, "error: File not found", RiffSizeOnly},
    {"folder_removed_between_writes", 2, RemoveFolder, "error: Invalid filename", RiffSizeOnly},
#endif
    {"replaced_before_first_write", 1, Replace,
     "dialog: Le fichier a été remplacé pendant la correction. Processus annulé.", Damaged},
    {"replaced_between_writes", 2, Replace,
     "dialog: Le fichier a été remplacé pendant la correction. Processus annulé.", RiffSizeOnly},
};

class PathChanges : public ::testing::TestWithParam<PathFault> {};

TEST_P(PathChanges, ClearErrorAndNoWriteToAnotherFile) {
  const PathFault& fault = GetParam();
  fixtures::TempDir outer;
  const fs::path folder = outer.path() / "recordings";
  fs::create_directory(folder);
  const std::string path = (folder / "dictee.wav").string();
  const std::string aside = (folder / "dictee.before.wav").string();
  const std::string kept = (outer.path() / "kept.wav").string();
  {
    const fixtures::TempDir scratch;
    fs::copy_file(scratch.Write("d.wav", Damaged()), path);
  }
  // A second name for the analysed file, so its bytes can be read whatever befalls the path.
  fs::create_hard_link(path, kept);
  const Bytes other_before = fixtures::CanonicalWave(100).RiffSize(0).Build();

  SabotageView view(path, fault.strike_at, [&] { fault.strike(path, aside); });
  EXPECT_EQ(Correct(view), fault.outcome);

  EXPECT_EQ(fixtures::ReadFile(kept), fault.analysed_file_after());
  if (fs::exists(path) && fs::exists(aside)) {  // replaced: the newcomer is untouched
    EXPECT_EQ(fixtures::ReadFile(path), other_before);
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, PathChanges, ::testing::ValuesIn(kPathFaults),
                         [](const auto& p) { return std::string(p.param.name); });

// --- The file grows under the correction -----------------------------------------------------
//
// A recorder still writing, or a copy still running. Both size fields come from one measurement;
// when the file no longer has that size before a write, nothing more is written, and the labels
// show what the file holds.

class Grows : public ::testing::TestWithParam<int> {};

TEST_P(Grows, NoSizeFromAnotherMeasurementAndLabelsAsOnDisk) {
  const int strike_at = GetParam();
  fixtures::TempDir folder;
  const std::string path = folder.Write("dictee.wav", Damaged());
  const Bytes more = fixtures::Samples(4000);
  SabotageView view(path, strike_at, [&] {
    std::ofstream(path, std::ios::binary | std::ios::app)
        .write(reinterpret_cast<const char*>(more.data()), static_cast<std::streamsize>(more.size()));
  });
  EXPECT_EQ(Correct(view), std::string("dialog: ") + header::refusal::kSizeChanged);

  Bytes expected = strike_at == 1 ? Damaged() : RiffSizeOnly();
  expected.insert(expected.end(), more.begin(), more.end());
  const Bytes after = fixtures::ReadFile(path);
  EXPECT_EQ(after, expected);
  EXPECT_EQ(view.Caption(header::ValueLabel::kSize), "1000");
  EXPECT_EQ(view.Caption(header::ValueLabel::kRiffHex), "E0030000");
  // The data size was not written, and the labels say what it would have been for 1000 bytes.
  EXPECT_EQ(fixtures::GetLe32(after, 40), 0u);
}

INSTANTIATE_TEST_SUITE_P(Repaints, Grows, ::testing::Values(1, 2),
                         [](const auto& p) {
                           return p.param == 1 ? "BeforeFirstWrite" : "BetweenWrites";
                         });

// The same past 4 GiB, on sparse files: an RF64 file whose ds64 was never filled in, and a RIFF
// file promoted to RF64 on the way. Its RIFF size may go to ds64 before it grows, never its data
// size or its sample count.

constexpr std::uint64_t kGiB = 1ull << 30;
constexpr std::size_t kDs64Riff = 20, kDs64Data = 28, kDs64Samples = 36;

Bytes Rf64NeverFilledIn() {
  Bytes head = fixtures::CanonicalRf64(0);
  for (const std::size_t field : {kDs64Riff, kDs64Data, kDs64Samples}) fixtures::SetLe64(head, field, 0);
  return head;
}
Bytes RiffWithRoomForDs64() {
  fixtures::Riff riff;
  riff.Chunk("JUNK", Bytes(28, 0)).Chunk("fmt ", fixtures::PcmFormat(48000, 2, 16)).ChunkSized("data", 0, {});
  return riff.RiffSize(0).Build();
}
// What a promotion writes before its first analysis: the form, ds64 in the JUNK chunk's place.
Bytes PromotedBeforeItsSizes() {
  Bytes head = RiffWithRoomForDs64();
  std::copy_n("RF64", 4, head.begin());
  std::copy_n("ds64", 4, head.begin() + 12);
  return head;
}
// Only the RIFF size, in both its fields, from the size measured at the start.
Bytes WithRiffSizeOnly(Bytes head, std::uint64_t measured) {
  fixtures::SetLe32(head, 4, 0xFFFFFFFF);
  fixtures::SetLe64(head, kDs64Riff, measured - 8);
  return head;
}

void WriteHead(const std::string& path, const Bytes& head, std::uint64_t size) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(head.data()),
                                              static_cast<std::streamsize>(head.size()));
  fs::resize_file(path, size);  // the rest a hole: silence that takes no disk
}

struct GrowingWide {
  const char* name;
  Bytes (*head)();
  int strike_at;
  Bytes (*head_after)(std::uint64_t measured);
};
void PrintTo(const GrowingWide& value, std::ostream* out) { *out << value.name; }

const GrowingWide kGrowingWide[] = {
    {"rf64_before_first_write", Rf64NeverFilledIn, 1, [](std::uint64_t) { return Rf64NeverFilledIn(); }},
    {"rf64_between_writes", Rf64NeverFilledIn, 2,
     [](std::uint64_t measured) { return WithRiffSizeOnly(Rf64NeverFilledIn(), measured); }},
    {"promoted_before_its_sizes", RiffWithRoomForDs64, 1, [](std::uint64_t) { return PromotedBeforeItsSizes(); }},
    {"promoted_between_writes", RiffWithRoomForDs64, 2,
     [](std::uint64_t measured) { return WithRiffSizeOnly(PromotedBeforeItsSizes(), measured); }},
};

class GrowsPastFourGiB : public ::testing::TestWithParam<GrowingWide> {};

TEST_P(GrowsPastFourGiB, NoSizeFromAnotherMeasurement) {
  const GrowingWide& c = GetParam();
  fixtures::TempDir folder;
  const std::string path = (folder.path() / "long.wav").string();
  const Bytes head = c.head();
  const std::uint64_t measured = 4 * kGiB + kGiB / 2;
  WriteHead(path, head, measured);
  SabotageView view(path, c.strike_at, [&] { fs::resize_file(path, measured + 4096); });
  EXPECT_EQ(Correct(view), std::string("dialog: ") + header::refusal::kSizeChanged);

  Bytes after(head.size());  // the head only: the file is gigabytes of hole
  std::ifstream(path, std::ios::binary).read(reinterpret_cast<char*>(after.data()),
                                             static_cast<std::streamsize>(after.size()));
  EXPECT_EQ(after, c.head_after(measured));
  EXPECT_EQ(fs::file_size(path), measured + 4096);
  EXPECT_EQ(view.Caption(header::ValueLabel::kSize), std::to_string(measured));
}

INSTANTIATE_TEST_SUITE_P(Files, GrowsPastFourGiB, ::testing::ValuesIn(kGrowingWide),
                         [](const auto& p) { return std::string(p.param.name); });

// --- The file becomes read-only -----------------------------------------------------------
//
// The correction holds the file open for writing from the start, so a later chmod does not stop
// its writes by itself; before each write it asks whether the path is still writable for the
// user (access(W_OK)) and stops if not. For root that question is always yes: root may write
// any file whatever its mode, the correction does what the system allows, as any editor run by
// root would. So the test runs the correction as an ordinary user (uid 65534) when it runs as
// root, in a child process; otherwise as itself.

#if defined(_WIN32)
// Windows: the read-only attribute binds every user, administrators too, and the correction
// asks for it before each write; no other user is needed.
class ReadOnly : public ::testing::TestWithParam<int> {};

TEST_P(ReadOnly, ClearErrorAndNothingMoreWritten) {
  const int strike_at = GetParam();
  fixtures::TempDir folder;
  const std::string path = folder.Write("dictee.wav", Damaged());
  constexpr fs::perms kWrite = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
  SabotageView view(path, strike_at, [&] { fs::permissions(path, kWrite, fs::perm_options::remove); });
  EXPECT_EQ(Correct(view), "error: File access denied");
  EXPECT_EQ(fixtures::ReadFile(path), strike_at == 1 ? Damaged() : RiffSizeOnly());
  fs::permissions(path, kWrite, fs::perm_options::add);  // for the scratch folder's removal
}
#else
constexpr uid_t kOrdinaryUser = 65534;

bool BecomeOrdinaryUser() {
  if (::geteuid() != 0) return true;
  return ::setgroups(0, nullptr) == 0 && ::setresgid(kOrdinaryUser, kOrdinaryUser, kOrdinaryUser) == 0 &&
         ::setresuid(kOrdinaryUser, kOrdinaryUser, kOrdinaryUser) == 0;
}

class ReadOnly : public ::testing::TestWithParam<int> {};

TEST_P(ReadOnly, ClearErrorAndNothingMoreWritten) {
  const int strike_at = GetParam();
  fixtures::TempDir folder;
  const std::string path = folder.Write("dictee.wav", Damaged());
  if (::geteuid() == 0) {
    // Let the ordinary user reach the folder and own the file, as on their own disk.
    fs::permissions(folder.path(), fs::perms::all);
    ASSERT_EQ(::chown(path.c_str(), kOrdinaryUser, kOrdinaryUser), 0);
  }

  const std::string outcome = InChild([&] {
    if (!BecomeOrdinaryUser()) return std::string("could not drop root: ") + std::strerror(errno);
    SabotageView view(path, strike_at, [&] { ::chmod(path.c_str(), 0444); });
    return Correct(view);
  });
  EXPECT_EQ(outcome, "error: File access denied");
  EXPECT_EQ(fixtures::ReadFile(path), strike_at == 1 ? Damaged() : RiffSizeOnly());
}
#endif

INSTANTIATE_TEST_SUITE_P(Repaints, ReadOnly, ::testing::Values(1, 2),
                         [](const auto& p) {
                           return p.param == 1 ? "BeforeFirstWrite" : "BetweenWrites";
                         });

// --- A write the system refuses -------------------------------------------------------------
//
// POSIX only: a file size limit and a signal to ignore have no counterpart on Windows.
#if !defined(_WIN32)
// A full disk cannot be staged for these writes: they replace 4 bytes the file already holds,
// which ext4, xfs or tmpfs do without a new block (only a copy-on-write file system could fail
// with ENOSPC there), and a failing disk needs privileges to emulate. A file size limit
// (RLIMIT_FSIZE) does make the kernel refuse a write (EFBIG) at any offset at or past it,
// whatever the file's length, and needs no privilege; the child process that sets it ignores
// SIGXFSZ, so the write returns the error. The limit falls before the RIFF size, inside it (the
// kernel takes the first two bytes, then refuses the rest), or between the two fields.

struct WriteLimit {
  const char* name;
  rlim_t limit;
  Bytes (*file_after)();
};
void PrintTo(const WriteLimit& value, std::ostream* out) { *out << value.name; }

Bytes HalfRiffSize() {
  Bytes bytes = Damaged();
  bytes[4] = 0xE0;
  bytes[5] = 0x03;
  return bytes;
}

const WriteLimit kWriteLimits[] = {
    {"refused_at_riff_size", 4, Damaged},
    {"refused_inside_riff_size", 6, HalfRiffSize},
    {"refused_at_data_size", 40, RiffSizeOnly},
};

class WriteRefused : public ::testing::TestWithParam<WriteLimit> {};

TEST_P(WriteRefused, ReportedAsAnErrorNeverAsRepaired) {
  const WriteLimit& limit = GetParam();
  fixtures::TempDir folder;
  const std::string path = folder.Write("dictee.wav", Damaged());

  const std::string outcome = InChild([&] {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit fsize{limit.limit, limit.limit};
    if (::setrlimit(RLIMIT_FSIZE, &fsize) != 0) return std::string("setrlimit failed");
    header::MemoryView view(path);
    return Correct(view);
  });
  EXPECT_EQ(outcome, "error: " + header::IoErrorText(EFBIG));
  EXPECT_EQ(fixtures::ReadFile(path), limit.file_after());
}

INSTANTIATE_TEST_SUITE_P(Limits, WriteRefused, ::testing::ValuesIn(kWriteLimits),
                         [](const auto& p) { return std::string(p.param.name); });
#endif

// A device that takes no write at all (/dev/full; Windows' null device takes every write and
// keeps none) is not a regular file: refused at the open.
TEST(WriteRefused, DeviceIsRefusedBeforeAnyWrite) {
#if defined(_WIN32)
  header::MemoryView view("NUL");
#else
  header::MemoryView view("/dev/full");
#endif
  EXPECT_EQ(Correct(view), "error: Not a regular file");
}

// And the control: the same correction with nothing in its way repairs the file.
TEST(WriteRefused, UndisturbedCorrectionRepairs) {
  fixtures::TempDir folder;
  const std::string path = folder.Write("dictee.wav", Damaged());
  SabotageView view(path, 0, [] {});
  EXPECT_EQ(Correct(view), "repaired");
  EXPECT_EQ(view.repaints(), 2);
  EXPECT_EQ(fixtures::ReadFile(path), Repaired());
}

}  // namespace
