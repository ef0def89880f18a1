// What both windows do, whatever toolkit draws them (windowlogic::CommandWindow), over a toolkit
// of the test's own: a queue of posted calls for its event loop, a pump that waits until woken,
// and a log of what the window showed, in order.
//
// On Linux the test program defines fdatasync and pread itself: the correction's syncs of the
// file the test watches are logged with the size fields they made durable, and can fail as a
// disk that lost writes makes them fail; its reads can fail as a stick pulled out makes them.

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <numbers>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "header/errors.h"
#include "support/riff_builder.h"
#include "support/temp_dir.h"
#include "windowlogic/command_window.h"
#include "windowlogic/error_box.h"
#include "windowlogic/placement.h"
#include "windowlogic/rebuild_offer.h"

namespace {

using fixtures::Bytes;
using windowlogic::Command;

// What the window showed and did, from any thread, in order.
class Log {
 public:
  void Add(const std::string& entry) {
    const std::lock_guard lock(mutex_);
    entries_.push_back(entry);
  }
  std::vector<std::string> Entries() const {
    const std::lock_guard lock(mutex_);
    return entries_;
  }
  void Clear() {
    const std::lock_guard lock(mutex_);
    entries_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> entries_;
};
Log seen;

#if !defined(_WIN32)
// The file whose syncs are logged; other files' syncs and reads pass.
struct Watched {
  dev_t device = 0;
  ino_t inode = 0;
  bool fail_sync = false;
  bool fail_reads_after_write = false;  // as from a stick pulled out once written to
  bool fail_reads = false;
} watched;

bool IsWatched(int fd) {
  struct stat info {};
  return watched.inode != 0 && ::fstat(fd, &info) == 0 && info.st_dev == watched.device &&
         info.st_ino == watched.inode;
}
#endif

}  // namespace

#if !defined(_WIN32)
extern "C" ssize_t pread(int fd, void* buffer, size_t count, off_t offset) {
  if (watched.fail_reads && IsWatched(fd)) {
    errno = EIO;
    return -1;
  }
  return static_cast<ssize_t>(::syscall(SYS_pread64, fd, buffer, count, offset));
}

extern "C" ssize_t pwrite(int fd, const void* bytes, size_t count, off_t offset) {
  if (watched.fail_reads_after_write && IsWatched(fd)) watched.fail_reads = true;
  return static_cast<ssize_t>(::syscall(SYS_pwrite64, fd, bytes, count, offset));
}

extern "C" int fdatasync(int fd) {
  if (!IsWatched(fd)) return static_cast<int>(::syscall(SYS_fdatasync, fd));
  Bytes head(44);
  if (::syscall(SYS_pread64, fd, head.data(), head.size(), 0) == 44) {
    seen.Add("fdatasync RIFF " + std::to_string(fixtures::GetLe32(head, 4)) + ", data " +
             std::to_string(fixtures::GetLe32(head, 40)));
  }
  if (watched.fail_sync) {
    errno = EIO;
    return -1;
  }
  return static_cast<int>(::syscall(SYS_fdatasync, fd));
}
#endif

namespace {

// A window whose toolkit is the test: the header tools' labels and lines kept in memory, the
// boxes, cursor, close and pumps logged.
class FakeWindow : public windowlogic::CommandWindow {
 public:
  FakeWindow() { captions_.fill(header::kInitialCaption); }

  std::string path;
  // Called at the correction's repaints: the first follows the first analysis, the second
  // comes between the RIFF size's write and the data size's.
  std::function<void(int repaint)> on_repaint;
  std::function<void()> on_box;   // while a box waits for the user
  std::function<void()> on_pump;  // each time the toolkit's events are pumped
  bool syncing = false;          // within the sync, which pumps until its helper has ended
  bool closed = false;
  // The user's answers to the offer to rebuild: the question, then the reference dialog.
  bool rebuild_wanted = false;
  std::optional<std::string> reference;
  // Stands for the rebuild in place, as a file system that cannot make room makes it write.
  std::function<rebuild::RebuildOutcome(const rebuild::RebuildRequest&)> rebuild;

  // The toolkit's event loop: the posted calls, in order, until none is left.
  void RunPosted() {
    while (!posted_.empty()) {
      const std::function<void()> call = posted_.front();
      posted_.pop_front();
      call();
    }
  }

  // header::HeaderView
  std::string FilePath() const override { return path; }
  std::string Caption(header::ValueLabel label) const override {
    return captions_[static_cast<std::size_t>(label)];
  }
  void SetCaption(header::ValueLabel label, const std::string& text) override {
    captions_[static_cast<std::size_t>(label)] = text;
  }
  void ClearLines(header::LineList list) override {
    seen.Add(list == header::LineList::kHeader ? "List Header" : "List WaveFormat");
    lines_[static_cast<std::size_t>(list)].clear();
  }
  void AddLine(header::LineList list, const std::string& line) override {
    lines_[static_cast<std::size_t>(list)].push_back(line);
  }
  // The labels and both lists, as one text to compare.
  std::string Values() const {
    std::string values;
    for (const std::string& caption : captions_) values += caption + " ";
    for (const std::vector<std::string>& list : lines_) {
      for (const std::string& line : list) values += "\n" + line;
      values += "\n--";
    }
    return values;
  }
  void RepaintPending() override {
    ++repaints_;
    if (on_repaint) on_repaint(repaints_);
    CommandWindow::RepaintPending();
  }
  void RunWhileRepainting(const std::function<void()>& work) override {
    seen.Add("sync");
    syncing = true;
    CommandWindow::RunWhileRepainting(work);
    syncing = false;
  }

 protected:
  void ChooseFile() override { seen.Add("Sélectionner"); }
  bool AskRebuild(const std::string& text) override {
    Box("Création header wave?: " + text);
    return rebuild_wanted;
  }
  std::optional<std::string> ChooseReferenceFile() override {
    seen.Add("reference dialog");
    return reference;
  }
  void ShowChosenPath(const std::string& chosen) override {
    seen.Add("chosen " + std::filesystem::path(chosen).filename().string());
    path = chosen;
  }
  rebuild::RebuildOutcome Rebuild(const rebuild::RebuildRequest& request) override {
    return rebuild ? rebuild(request) : CommandWindow::Rebuild(request);
  }
  void ShowBusyCursor(bool busy) override { seen.Add(busy ? "busy" : "not busy"); }
  void ShowErrorKindBox(const std::string& text) override { Box("Erreur: " + text); }
  void ShowDefaultErrorBox(const std::string& text) override { Box("Création header wave: " + text); }
  void PostRunHeldBack() override { posted_.push_back([this] { RunHeldBack(); }); }
  void CloseWindow() override {
    posted_.push_back([this] { closed = MayClose(); });
  }
  // Posted calls are events too: a real pump runs them, and a click held back must not run
  // because of it.
  void PumpNonInputEvents(bool wait) override {
    if (on_pump) on_pump();
    RunPosted();
    if (!wait) return;
    std::unique_lock lock(wake_mutex_);
    woken_.wait(lock, [this] { return awake_; });
    awake_ = false;
  }
  void WakeUp() override {
    {
      const std::lock_guard lock(wake_mutex_);
      awake_ = true;
    }
    woken_.notify_one();
  }

 private:
  void Box(const std::string& text) {
    seen.Add("box " + text);
    if (on_box) std::exchange(on_box, nullptr)();
  }

  std::array<std::string, header::kAllValueLabels.size()> captions_;
  std::array<std::vector<std::string>, 2> lines_;
  int repaints_ = 0;
  std::deque<std::function<void()>> posted_;
  std::mutex wake_mutex_;
  std::condition_variable woken_;
  bool awake_ = false;
};

// A recording cut off before its sizes were patched: both size fields 0.
Bytes CutOff() {
  Bytes bytes = fixtures::CanonicalWave(956).Build();
  fixtures::SetLe32(bytes, 4, 0);
  fixtures::SetLe32(bytes, 40, 0);
  return bytes;
}

// Its RIFF size is written, and no data chunk follows: the refusal's "Erreur" box.
Bytes WithoutData() {
  return fixtures::Riff().Chunk("fmt ", fixtures::PcmFormat(8000, 1, 16)).RiffSize(0).Build();
}

// What the window showed, without the syncs.
std::vector<std::string> Shown() {
  std::vector<std::string> entries = seen.Entries();
  std::erase_if(entries, [](const std::string& entry) {
    return entry.starts_with("sync") || entry.starts_with("fdatasync");
  });
  return entries;
}

class CommandWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { seen.Clear(); }
  void TearDown() override {
    seen.Clear();
#if !defined(_WIN32)
    watched.inode = 0;
    watched.fail_reads_after_write = watched.fail_reads = watched.fail_sync = false;
#endif
  }

  std::string Write(const Bytes& bytes, const std::string& name = "dictee.wav") {
    const std::string path = dir_.Write(name, bytes);
#if !defined(_WIN32)
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
      watched.device = info.st_dev;
      watched.inode = info.st_ino;
    }
#endif
    return path;
  }

  fixtures::TempDir dir_;
  FakeWindow window_;
};

// A repair that an error or a refusal stops: what it wrote is on the disk before the box tells
// of it (the sync comes first in the log, not merely somewhere), and the default error box names
// it after the error's own text; a file it wrote nothing to is not synced. `fault` acts at the repair's first repaint (before its first write) or its second
// (between its writes, the RIFF size written).
struct StoppedRepair {
  const char* name;
  int repaint;
  std::function<void(const std::string& path)> fault;
  std::vector<std::string> seen;
  Bytes file = CutOff();
};

// An RF64 recording cut off before its sizes were patched: the 32-bit RIFF size and those of
// ds64 all 0.
Bytes CutOffRf64() {
  Bytes bytes = fixtures::CanonicalRf64(956);
  fixtures::SetLe32(bytes, 4, 0);
  for (const std::size_t at : {20, 28, 36}) fixtures::SetLe64(bytes, at, 0);
  return bytes;
}

std::vector<StoppedRepair> StoppedRepairs() {
  const auto rename_away = [](const std::string& path) {
    std::filesystem::rename(path, path + ".moved");
  };
  // As a recorder still writing it, or a copy still under way.
  const auto grow = [](const std::string& path) {
    std::ofstream(path, std::ios::binary | std::ios::app) << "more audio";
  };
  const std::string box = "box Création header wave: ";
  return {
      {"renamed away between the writes", 2, rename_away,
       {"busy", "sync",
#if !defined(_WIN32)
        "fdatasync RIFF 992, data 0",
#endif
        "not busy", box + "File not found. La taille RIFF a été écrite avant l'erreur."}},
      {"renamed away before the first write", 1, rename_away,
       {"busy", "not busy", box + "File not found."}},
      // The data size refused once the RIFF size is written: the refusal's own box, after the sync.
      {"grown between the writes", 2, grow,
       {"busy", "sync",
#if !defined(_WIN32)
        "fdatasync RIFF 992, data 0",
#endif
        "not busy", "box Erreur: " + std::string(header::refusal::kSizeChanged), "busy",
        "not busy"}},
      // RF64: both RIFF sizes written, then the repaint, then the error: both named.
      {"RF64 renamed away between the writes", 2, rename_away,
       {"busy", "sync",
#if !defined(_WIN32)
        "fdatasync RIFF 4294967295, data 0",
#endif
        "not busy",
        box + "File not found. Le champ de taille RIFF et la taille RIFF ont été écrits avant "
              "l'erreur."},
       CutOffRf64()},
#if !defined(_WIN32)
      {"the sync failing after both writes", 2, [](const std::string&) { watched.fail_sync = true; },
       {"busy", "sync", "fdatasync RIFF 992, data 956", "not busy",
        box + "I/O error 5. La taille RIFF et la taille des données ont été écrites avant "
              "l'erreur."}},
      // The analysis then reads no data chunk: the correction's refusal, after the sync too.
      {"a read failing between the writes", 1,
       [](const std::string&) { watched.fail_reads_after_write = true; },
       {"busy", "sync", "fdatasync RIFF 992, data 0", "not busy",
        "box Erreur: " + std::string(header::refusal::kNoDataChunk), "busy", "not busy"}},
#endif
  };
}

TEST_F(CommandWindowTest, AStoppedRepairIsSyncedBeforeTheBoxNamesWhatItWrote) {
  for (const StoppedRepair& c : StoppedRepairs()) {
    SCOPED_TRACE(c.name);
    seen.Clear();
    FakeWindow window;
    window.path = Write(c.file, std::string(c.name) + ".wav");
    window.on_repaint = [&](int repaint) {
      if (repaint == c.repaint) c.fault(window.path);
    };
    window.Request(Command::kCorrect);
#if !defined(_WIN32)
    watched.fail_reads_after_write = watched.fail_reads = watched.fail_sync = false;
#endif
    EXPECT_EQ(seen.Entries(), c.seen);
    EXPECT_FALSE(window.CommandRunning());
  }
}

// Of the fields a stopped correction recorded, those it had written: each one it went on past,
// all when its sync failed, the last one when it is the only change and something was written.
TEST(FieldsWritten, AreThoseTheCorrectionWentOnPast) {
  struct Case {
    const char* name;
    std::vector<std::string> recorded;  // "... kept": held its value already
    std::size_t recorded_at_repaint;
    bool synced;
    bool sync_failed;
    std::vector<std::string> written;
  };
  const Case cases[] = {
      {"check before the data size failed", {"RIFF size", "data size"}, 1, true, false, {"RIFF size"}},
      {"check before the RIFF size failed", {"RIFF size"}, 0, false, false, {}},
      {"a read after the RIFF size failed", {"RIFF size"}, 0, true, false, {"RIFF size"}},
      {"the sync failed", {"RIFF size", "data size"}, 1, true, true, {"RIFF size", "data size"}},
      {"RIFF size kept, check before the data size failed", {"RIFF size kept", "data size"}, 1,
       false, false, {}},
      {"RIFF size kept, the sync failed", {"RIFF size kept", "data size"}, 1, true, true,
       {"data size"}},
      {"RF64: check before the ds64 RIFF size failed", {"RIFF size field", "RIFF size"}, 0, true,
       false, {"RIFF size field"}},
      {"RF64: a read after the second analysis failed", {"RIFF size field", "RIFF size"}, 2, true,
       false, {"RIFF size field", "RIFF size"}},
      {"promotion: check before the first chunk failed", {"form", "first chunk"}, 0, true, false,
       {"form"}},
  };
  for (const Case& c : cases) {
    windowlogic::StoppedCorrection correction;
    for (const std::string& field : c.recorded) {
      const bool kept = field.ends_with(" kept");
      correction.recorded.push_back({field.substr(0, field.find(" kept")),
                                     header::FieldKind::kSize32, 0, kept ? 0u : 992u});
    }
    correction.recorded_at_repaint = c.recorded_at_repaint;
    correction.synced = c.synced;
    correction.sync_failed = c.sync_failed;
    std::vector<std::string> written;
    for (const header::FieldChange& change : windowlogic::FieldsWritten(correction))
      written.push_back(change.field);
    EXPECT_EQ(written, c.written) << c.name;
  }
}

// Clicks delivered while a command runs (by a box's event loop, or among the events that the
// repaint or the sync handle) run after it, in the order given. A click that comes before the
// posted call to run them runs first: the call, handled by that command's repaints, waits.
TEST_F(CommandWindowTest, ClicksDuringACommandRunAfterItInOrder) {
  window_.path = Write(WithoutData());
  window_.on_repaint = [&](int repaint) {
    if (repaint == 1) window_.Request(Command::kListWaveFormat);
  };
  window_.on_box = [&] {
    window_.Request(Command::kListHeader);
    window_.Request(Command::kSelectFile);
  };
  window_.Request(Command::kCorrect);
  EXPECT_EQ(Shown(), (std::vector<std::string>{
                         "busy", "not busy",
                         "box Erreur: " + std::string(header::refusal::kNoDataChunk), "busy",
                         "not busy"}));

  seen.Clear();
  window_.on_repaint = nullptr;
  window_.path = Write(CutOff(), "other.wav");
  window_.Request(Command::kCorrect);
  window_.RunPosted();
  EXPECT_EQ(Shown(), (std::vector<std::string>{"busy", "not busy",                     //
                                               "busy", "List WaveFormat", "not busy",  //
                                               "busy", "List Header", "not busy",      //
                                               "Sélectionner"}));
}

// A close asked for while a command runs (here during its sync, and again under its box) waits
// for the command's end, and then comes in place of the commands held back; between commands
// the window closes at once.
TEST_F(CommandWindowTest, CloseDuringACommandWaitsForItsEnd) {
  EXPECT_TRUE(window_.MayClose());

  window_.path = Write(WithoutData());
  std::vector<bool> may_close;
  window_.on_pump = [&] {
    if (window_.syncing && may_close.empty()) may_close.push_back(window_.MayClose());
  };
  window_.on_box = [&] {
    window_.Request(Command::kListHeader);
    may_close.push_back(window_.MayClose());
  };
  window_.Request(Command::kCorrect);
  EXPECT_EQ(may_close, (std::vector<bool>{false, false}));
  EXPECT_FALSE(window_.closed);

  window_.on_pump = nullptr;
  window_.RunPosted();
  EXPECT_TRUE(window_.closed);
  const std::vector<std::string> shown = Shown();
  EXPECT_EQ(std::count(shown.begin(), shown.end(), "List Header"), 0);
}

TEST_F(CommandWindowTest, CorrectionWithNoFileChosenSaysSo) {
  window_.Request(Command::kCorrect);
  EXPECT_EQ(seen.Entries(),
            (std::vector<std::string>{
                "busy", "not busy",
                "box Création header wave: Aucun fichier choisi : choisissez un fichier avec "
                "« Sélectionner »."}));
}


// Another take of the same recorder, its header zeroed.
Bytes HeaderZeroed() {
  Bytes bytes = fixtures::TwoTones(300, 500);
  std::fill_n(bytes.begin(), 44, std::uint8_t{0});
  return bytes;
}

std::vector<std::string> FileNames(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The labels and lists that "Corriger un fichier", "List Header" and "List WaveFormat" show of
// `path`, in a window of their own; the file as it was.
std::string ValuesAfterTheCorrection(const std::string& path) {
  FakeWindow window;
  window.path = path;
  const Bytes before = fixtures::ReadFile(path);
  for (const Command command : {Command::kCorrect, Command::kListHeader, Command::kListWaveFormat})
    window.Request(command);
  EXPECT_EQ(fixtures::ReadFile(path), before) << "the rebuilt file needed a repair";
  return window.Values();
}

class RebuildOfferTest : public CommandWindowTest {
 protected:
  void SetUp() override {
    CommandWindowTest::SetUp();
    reference_ = Write(fixtures::TwoTones(440, 660), "reference.wav");
    notes_ = Write(Bytes{'n', 'o', 't', 'e', 's', '\n'}, "notes.txt");
  }
  const std::string kNotRiffBox = "box Erreur: " + std::string(header::refusal::kNotRiff);
  const std::string kOffer =
      "box Création header wave?: " + std::string(windowlogic::rebuild_offer::kQuestion);
  std::string reference_;
  std::string notes_;
};

// The offer follows the refusal's box only for a file whose bytes read as audio; a cancel, in
// the box or in the dialog, and a reference the rebuild refuses write nothing: no byte, no undo
// file, no new file. The refusal is the rebuild's own words, in the "Erreur" box. No box or
// dialog waits under the busy cursor.
TEST_F(RebuildOfferTest, WritesNothingUnlessARebuildIsDone) {
  struct Case {
    const char* name;
    Bytes file;
    bool rebuild_wanted;
    std::optional<std::string> reference;
    std::vector<std::string> after_the_refusal;  // what the window shows after the refusal's box
  };
  const rebuild::RebuildRequest refused_request{Write(HeaderZeroed(), "take.wav"), {}, {}, {}, notes_};
  const std::string refused = rebuild::RunRebuild(refused_request, std::nullopt, true).refusal;
  const std::vector<Case> cases = {
      {"a text", Bytes{'n', 'o', ' ', 'R', 'I', 'F', 'F', '\n'}, true, reference_, {"busy", "not busy"}},
      {"the offer cancelled", HeaderZeroed(), false, reference_,
       {"busy", "not busy", kOffer, "busy", "not busy"}},
      {"the dialog cancelled", HeaderZeroed(), true, std::nullopt,
       {"busy", "not busy", kOffer, "busy", "not busy", "reference dialog", "busy", "not busy"}},
      {"a reference that is no wave file", HeaderZeroed(), true, notes_,
       {"busy", "not busy", kOffer, "busy", "not busy", "reference dialog", "busy", "not busy",
        "box Erreur: " + refused, "busy", "not busy"}},
  };
  ASSERT_NE(refused, "");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    seen.Clear();
    FakeWindow window;
    window.path = Write(c.file, "take.wav");
    window.rebuild_wanted = c.rebuild_wanted;
    window.reference = c.reference;
    const std::vector<std::string> files = FileNames(dir_.path());
    window.Request(Command::kCorrect);
    std::vector<std::string> expected = {"busy", "not busy", kNotRiffBox};
    expected.insert(expected.end(), c.after_the_refusal.begin(), c.after_the_refusal.end());
    EXPECT_EQ(Shown(), expected);
    EXPECT_EQ(fixtures::ReadFile(window.path), c.file);
    EXPECT_EQ(FileNames(dir_.path()), files);
  }
}

// A reference chosen: the rebuild runs under the sync that keeps the window painting, and the
// window then shows the file as "Corriger un fichier" and both listings show it. Where the
// header went to a new file (the file system could not make room), that file is the one shown
// and chosen, the take left as it was.
TEST_F(RebuildOfferTest, ARebuiltFileIsShownAsTheCorrectionShowsIt) {
  const std::string new_file = (dir_.path() / "take.rebuilt.wav").string();
  struct Case {
    const char* name;
    std::function<rebuild::RebuildOutcome(const rebuild::RebuildRequest&)> rebuild;
    std::string shown_file;
  };
  const std::vector<Case> cases = {
      {"in place", nullptr, (dir_.path() / "take.wav").string()},
      {"a new file",
       [&](const rebuild::RebuildRequest& request) {
         return rebuild::RunRebuild(request, new_file, false);
       },
       new_file},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    seen.Clear();
    std::filesystem::remove(new_file);
    FakeWindow window;
    window.path = Write(HeaderZeroed(), "take.wav");
    std::filesystem::remove(window.path + ".rebuild-undo");
    window.rebuild_wanted = true;
    window.reference = reference_;
    window.rebuild = c.rebuild;
    window.Request(Command::kCorrect);

    std::vector<std::string> expected = {"busy", "not busy", kNotRiffBox,        "busy", "not busy",
                                         kOffer, "busy",     "not busy", "reference dialog", "busy"};
    if (c.rebuild) expected.push_back("chosen take.rebuilt.wav");
    expected.insert(expected.end(), {"List Header", "List WaveFormat", "not busy"});
    EXPECT_EQ(Shown(), expected);
    const std::vector<std::string> all = seen.Entries();
    const auto dialog = std::find(all.begin(), all.end(), "reference dialog");
    ASSERT_NE(dialog, all.end());
    EXPECT_EQ(*std::next(dialog, 2), "sync") << "the rebuild ran outside the sync";
    EXPECT_EQ(window.path, c.shown_file);
    EXPECT_EQ(window.Values(), ValuesAfterTheCorrection(c.shown_file));
    if (c.rebuild) {
      EXPECT_EQ(fixtures::ReadFile((dir_.path() / "take.wav").string()), HeaderZeroed());
    }
  }
}

// A close asked for under the refusal's box or under the offer: no further question, nothing
// written, and the window closes once the command has ended.
TEST_F(RebuildOfferTest, ACloseUnderABoxEndsTheQuestions) {
  for (const int box : {1, 2}) {
    SCOPED_TRACE(box == 1 ? "under the refusal's box" : "under the offer");
    seen.Clear();
    FakeWindow window;
    window.path = Write(HeaderZeroed(), "take.wav");
    window.rebuild_wanted = true;
    window.reference = reference_;
    window.on_box = [&] {
      if (box == 1) {
        EXPECT_FALSE(window.MayClose());
      } else {
        window.on_box = [&] { EXPECT_FALSE(window.MayClose()); };
      }
    };
    const std::vector<std::string> files = FileNames(dir_.path());
    window.Request(Command::kCorrect);
    window.RunPosted();
    EXPECT_TRUE(window.closed);
    std::vector<std::string> expected = {"busy", "not busy", kNotRiffBox, "busy", "not busy"};
    if (box == 2) expected.insert(expected.end(), {kOffer, "busy", "not busy"});
    EXPECT_EQ(Shown(), expected);
    EXPECT_EQ(fixtures::ReadFile(window.path), HeaderZeroed());
    EXPECT_EQ(FileNames(dir_.path()), files);
  }
}

// The sync runs on another thread while the window's thread pumps its events, waiting between
// them rather than spinning; the step's error comes out on the window's thread.
TEST_F(CommandWindowTest, WorkRunsBesideThePumpAndRaisesOnTheWindowsThread) {
  const std::thread::id window_thread = std::this_thread::get_id();
  std::atomic<int> pumps = 0;
  window_.on_pump = [&] { ++pumps; };
  std::thread::id worker;
  try {
    window_.RunWhileRepainting([&] {
      worker = std::this_thread::get_id();
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (pumps == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      throw std::runtime_error("I/O error 5");
    });
    ADD_FAILURE() << "the step's error was not raised";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "I/O error 5");
  }
  EXPECT_NE(worker, window_thread);
  EXPECT_GE(pumps, 1);
  EXPECT_LE(pumps, 3) << "the pump spun instead of waiting for events";
}

// The error's own text first, unchanged but for the full stop the box adds after a letter or
// a digit; then the fields written before it, in the order written, with the participle
// agreeing.
TEST(ErrorBoxText, NamesTheFieldsWrittenBeforeTheError) {
  using header::FieldChange;
  struct Case {
    std::string error;
    std::vector<std::string> fields;
    std::string text;
  };
  const Case cases[] = {
      {"File not found", {}, "File not found."},
      {"I/O error 5", {}, "I/O error 5."},
      {"Aucun fichier choisi.", {}, "Aucun fichier choisi."},
      {"File not found", {"RIFF size"}, "File not found. La taille RIFF a été écrite avant l'erreur."},
      {"I/O error 5", {"RIFF size", "data size"},
       "I/O error 5. La taille RIFF et la taille des données ont été écrites avant l'erreur."},
      {"File access denied", {"RIFF size", "data size", "sample count"},
       "File access denied. La taille RIFF, la taille des données et le nombre d'échantillons "
       "ont été écrits avant l'erreur."},
      {"I/O error 28", {"form", "first chunk"},
       "I/O error 28. L'identifiant du fichier et l'identifiant du premier chunk ont été écrits "
       "avant l'erreur."},
      {"I/O error 5", {"RIFF size field"},
       "I/O error 5. Le champ de taille RIFF a été écrit avant l'erreur."},
      {"I/O error 5", {"RIFF size", "RIFF size"},
       "I/O error 5. La taille RIFF a été écrite avant l'erreur."},
      {"I/O error 5", {"JUNK size"},
       "I/O error 5. Le champ « JUNK size » a été écrit avant l'erreur."},
  };
  for (const Case& c : cases) {
    std::vector<FieldChange> written;
    for (const std::string& field : c.fields)
      written.push_back(FieldChange{field, header::FieldKind::kSize32, 0, 992});
    EXPECT_EQ(windowlogic::ErrorBoxText(c.error, written), c.text) << c.error;
  }
}

// The outer rectangle at the place it asks for, fitted into the screen's free area: kept where
// it has room, else moved by no more than it must; from the area's corner where it is larger.
TEST(Placement, KeepsTheWindowWholeOnTheWorkArea) {
  using windowlogic::Box;
  struct Case {
    const char* name;
    Box window;
    Box area;
    Box placed;
  };
  const Box designed{257, 160, 585, 478};
  const Case cases[] = {
      {"room", designed, {0, 0, 1024, 768}, designed},
      {"exactly enough room to the right and below", designed, {0, 0, 842, 638}, designed},
      {"right edge over", designed, {0, 0, 800, 900}, {215, 160, 585, 478}},
      {"bottom edge over", designed, {0, 0, 1024, 600}, {257, 122, 585, 478}},
      {"800 x 600", designed, {0, 0, 800, 600}, {215, 122, 585, 478}},
      {"panel on top, dock on the left", designed, {64, 32, 736, 568}, {215, 122, 585, 478}},
      {"taskbar at the top", designed, {0, 200, 1920, 880}, {257, 200, 585, 478}},
      {"dock on the left wider than the designed left", designed, {300, 0, 724, 768},
       {300, 160, 585, 478}},
      {"above and left of the area", {-40, -10, 585, 478}, {0, 24, 1024, 744}, {0, 24, 585, 478}},
      {"a screen left of the primary one", {-500, 160, 585, 478}, {-1280, 0, 1280, 1024},
       {-585, 160, 585, 478}},
      {"lower than the window", designed, {0, 0, 683, 384}, {98, 0, 585, 478}},
      {"smaller than the window", designed, {0, 0, 640, 400}, {55, 0, 585, 478}},
      {"smaller than the window, with a panel", designed, {48, 24, 500, 376}, {48, 24, 585, 478}},
      {"exactly the window's size", designed, {10, 20, 585, 478}, {10, 20, 585, 478}},
      {"scaled by 2", {514, 320, 1170, 956}, {0, 0, 1920, 1040}, {514, 84, 1170, 956}},
      {"no screen known", designed, {}, designed},
  };
  for (const Case& c : cases) {
    const Box placed = windowlogic::PlaceOnWorkArea(c.window, c.area);
    EXPECT_EQ(placed, c.placed) << c.name << ": (" << placed.left << ", " << placed.top << ")";
  }
}

}  // namespace
