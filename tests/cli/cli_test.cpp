// wavheader run as a process over one table of cases. Each row lays out fixture files in a
// scratch folder, runs the program there and compares the exit status, both output streams
// and the files afterwards. A row whose command must not write also watches the folder with
// inotify: any open for writing, write or change of attributes fails it, and every file keeps
// its bytes and its modification time. The files are read-only in those rows, but the tests
// may run as root, so the watch is what proves it.

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/riff_builder.h"
#include "support/run_wavheader.h"
#include "support/temp_dir.h"

namespace {

using fixtures::Bytes;

// ---- Fixtures, by kind -----------------------------------------------------------------------

Bytes WithSizes(Bytes bytes, std::optional<std::uint32_t> riff, std::optional<std::uint32_t> data,
                std::size_t data_field = 40) {
  if (riff) fixtures::SetLe32(bytes, 4, *riff);
  if (data) fixtures::SetLe32(bytes, data_field, *data);
  return bytes;
}

// The 1,000-byte file: "fmt " at 12, the data header at 36, 956 bytes of audio.
Bytes Good() { return fixtures::CanonicalWave(956).Build(); }
// The same with a 30-byte INFO list behind the audio.
Bytes Tagged() { return fixtures::CanonicalWave(956).List("INFO", {{"INAM", "Dictation"}}).Build(); }
Bytes NoData() { return fixtures::Riff().Chunk("fmt ", fixtures::PcmFormat(8000, 1, 16)).Build(); }
// The good file with an odd chunk of an unknown kind behind the audio, its pad byte, then "cue ".
Bytes OddChunkBehind() { return fixtures::CanonicalWave(956).Chunk("abcd", Bytes(41, 'a')).Chunk("cue ", Bytes(28, 0)).Build(); }
// The smallest file each rule for the data size reaches, its data size lost: two bytes of audio,
// then nothing (rule 4), an empty INFO list (rule 2) or an empty "cue " chunk (rule 3).
Bytes Smallest(const Bytes& behind) {
  return fixtures::Riff().ChunkSized("data", 0, {0x80, 0x81}).Append(behind).RiffSize(0).Build();
}
Bytes Repaired(Bytes bytes) {
  fixtures::SetLe32(bytes, 4, static_cast<std::uint32_t>(bytes.size() - 8));
  fixtures::SetLe32(bytes, 16, 2);
  return bytes;
}
const Bytes kEmptyInfo = {'L', 'I', 'S', 'T', 4, 0, 0, 0, 'I', 'N', 'F', 'O'};
const Bytes kEmptyCue = {'c', 'u', 'e', ' ', 0, 0, 0, 0};

const std::map<std::string, Bytes>& Kinds() {
  static const std::map<std::string, Bytes> kinds = [] {
    Bytes not_riff = Good();
    not_riff[3] = 'X';  // "RIFX"
    return std::map<std::string, Bytes>{
        {"good", Good()},
        {"damaged", WithSizes(Good(), 0, 0)},  // a recorder cut off before it patched the sizes
        {"riff-0", WithSizes(Good(), 0, {})},
        {"data-0", WithSizes(Good(), {}, 0)},
        {"tagged", Tagged()},
        {"tagged-damaged", WithSizes(Tagged(), 0, 0)},
        {"not-riff", not_riff},
        {"no-data", NoData()},
        {"no-data-damaged", WithSizes(NoData(), 0, {})},
        // "RIFF", its size and "WAVE", no chunk at all: only the RIFF size can be written.
        {"bare", fixtures::Riff().RiffSize(0).Build()},
        {"bare-riff-right", fixtures::Riff().Build()},
        {"odd-chunk-behind", OddChunkBehind()},
        {"smallest-empty-data", fixtures::Riff().Chunk("data", {}).RiffSize(0).Build()},
        {"smallest-info", Smallest(kEmptyInfo)},
        {"smallest-info-repaired", Repaired(Smallest(kEmptyInfo))},
        {"smallest-cue", Smallest(kEmptyCue)},
        {"smallest-cue-repaired", Repaired(Smallest(kEmptyCue))},
        {"smallest-audio", Smallest({})},
    };
  }();
  return kinds;
}

constexpr const char* kFifo = "fifo";  // a named pipe instead of bytes

// ---- Expected output -------------------------------------------------------------------------

const std::string kGoodHeader =
    "RIFF: Offset: 8 - Size 992\n"
    "WAVE: Offset: 8 - Size 992\n"
    "fmt : Offset: 20 - Size 16\n"
    "data : Offset: 44 - Size 956\n"
    "info : Offset: 0 - Size 0\n";
// A RIFF size of 0 bounds nothing: the chunks are found, each with the size its header states.
const std::string kDamagedHeader =
    "RIFF: Offset: 8 - Size 0\n"
    "WAVE: Offset: 8 - Size 0\n"
    "fmt : Offset: 20 - Size 16\n"
    "data : Offset: 44 - Size 0\n"
    "info : Offset: 0 - Size 0\n";
const std::string kNothingFoundHeader =
    "RIFF: Offset: 0 - Size 0\n"
    "WAVE: Offset: 0 - Size 0\n"
    "fmt : Offset: 0 - Size 0\n"
    "data : Offset: 0 - Size 0\n"
    "info : Offset: 0 - Size 0\n";
const std::string kGoodFormat =
    "fmt : Offset: 20 - Size 16\n"
    "fmt : AvgBytesPerSec: 16000\n"
    "fmt : BlockAlign: 2\n"
    "fmt : Channels: 1\n"
    "fmt : SamplesPerSec: 8000\n"
    "fmt : FormatTag: 1\n";
const std::string kNothingFoundFormat =
    "fmt : Offset: 0 - Size 0\n"
    "fmt : AvgBytesPerSec: 0\n"
    "fmt : BlockAlign: 0\n"
    "fmt : Channels: 0\n"
    "fmt : SamplesPerSec: 0\n"
    "fmt : FormatTag: 0\n";
const std::string kGoodFix =
    "FileSize: 1000\n"
    "RIFF Size: 992\n"
    "RIFF Hexa: E0030000\n"
    "Offset DATA: 44\n"
    "DATA Size: 956\n"
    "DATA Hexa: BC030000\n"
    "INFO CHUNK Size: 0\n";
const std::string kTaggedFix =
    "FileSize: 1030\n"
    "RIFF Size: 1022\n"
    "RIFF Hexa: FE030000\n"
    "Offset DATA: 44\n"
    "DATA Size: 956\n"
    "DATA Hexa: BC030000\n"
    "INFO CHUNK Size: 30\n";

std::string Block(const std::string& file, const std::string& lines) {
  return "==> " + file + " <==\n" + lines;
}

// An expected stream: the whole text, or only how it starts.
struct Text {
  Text(const char* whole) : text(whole) {}  // NOLINT: rows read best with plain strings
  Text(std::string whole) : text(std::move(whole)) {}  // NOLINT
  std::string text;
  bool prefix = false;
};
Text StartsWith(std::string text) {
  Text t(std::move(text));
  t.prefix = true;
  return t;
}

// ---- The table -------------------------------------------------------------------------------

struct File {
  std::string name;
  std::string kind;
  std::string after = {};  // the kind it must hold afterwards; empty: its bytes unchanged
};

struct Case {
  std::string name;
  std::vector<File> files;
  std::vector<std::string> args;
  int status;
  Text out;
  Text err;
};

const std::string kUsageStart = "Usage: wavheader header FILE...\n";

const Case kCases[] = {
    // header and format: the listing's lines, each file opened first.
    {"HeaderGood", {{"good.wav", "good"}}, {"header", "good.wav"}, 0, kGoodHeader, ""},
    {"HeaderDamaged", {{"d.wav", "damaged"}}, {"header", "d.wav"}, 0, kDamagedHeader, ""},
    {"HeaderSeveralOneMissing",
     {{"good.wav", "good"}, {"d.wav", "damaged"}},
     {"header", "good.wav", "missing.wav", "d.wav"},
     2,
     Block("good.wav", kGoodHeader) + "\n" + Block("d.wav", kDamagedHeader),
     "wavheader: missing.wav: File not found.\n"},
    {"FormatGoodAndDamaged",
     {{"good.wav", "good"}, {"d.wav", "damaged"}},
     {"format", "good.wav", "d.wav"},
     0,
     Block("good.wav", kGoodFormat) + "\n" + Block("d.wav", kGoodFormat),
     ""},
    // A big-endian RIFX file is no RIFF file: nothing in it is found. Listed, not an error.
    {"HeaderOfANonRiffFile",
     {{"x.wav", "not-riff"}},
     {"header", "x.wav"},
     0,
     kNothingFoundHeader,
     ""},
    {"FormatOfANonRiffFile", {{"x.wav", "not-riff"}}, {"format", "x.wav"}, 0, kNothingFoundFormat, ""},
    {"HeaderWithoutData",
     {{"n.wav", "no-data-damaged"}},
     {"header", "n.wav"},
     0,
     "RIFF: Offset: 8 - Size 0\n"
     "WAVE: Offset: 8 - Size 0\n"
     "fmt : Offset: 20 - Size 16\n"
     "data : Offset: 0 - Size 0\n"
     "info : Offset: 0 - Size 0\n",
     ""},
    // A pipe is refused at once instead of blocking; the one block printed has no blank line.
    {"FormatPipeFirst",
     {{"pipe", kFifo}, {"good.wav", "good"}},
     {"format", "pipe", "good.wav"},
     2,
     Block("good.wav", kGoodFormat),
     "wavheader: pipe: Not a regular file.\n"},

    // fix: the correction in place, then the seven values.
    {"FixGood", {{"good.wav", "good"}}, {"fix", "good.wav"}, 0, kGoodFix, ""},
    {"FixDamaged", {{"d.wav", "damaged", "good"}}, {"fix", "d.wav"}, 0, kGoodFix, ""},
    {"FixInfoListBehindZeroDataSize",
     {{"t.wav", "tagged-damaged", "tagged"}},
     {"fix", "t.wav"},
     0,
     kTaggedFix,
     ""},
    {"FixDryRun", {{"d.wav", "damaged"}}, {"fix", "--dry-run", "d.wav"}, 0, kGoodFix, ""},
    // An option behind the files is still an option, never a file name.
    {"FixDryRunAfterFiles", {{"d.wav", "damaged"}}, {"fix", "d.wav", "--dry-run"}, 0, kGoodFix, ""},
    {"FixSeveralOneRefused",
     {{"d.wav", "damaged", "good"}, {"x.wav", "not-riff"}, {"r.wav", "riff-0", "good"}},
     {"fix", "d.wav", "x.wav", "r.wav"},
     2,
     Block("d.wav", kGoodFix) + "\n" + Block("r.wav", kGoodFix),
     "wavheader: x.wav: Fichier non-RIFF. Processus annulé.\n"},
    // The RIFF size stays written, as in the window, and is named as a check names it.
    {"FixNoDataChunk",
     {{"n.wav", "no-data-damaged", "no-data"}},
     {"fix", "n.wav"},
     2,
     "RIFF size 0 -> 28\n",
     "wavheader: n.wav: Aucun chunk data trouvé : seule la taille RIFF a été corrigée.\n"},
    // A dry run names the same field, and says that it would write it.
    {"FixDryRunNoDataChunk",
     {{"d.wav", "damaged"}, {"n.wav", "no-data-damaged"}, {"m.wav", "no-data"}},
     {"fix", "--dry-run", "d.wav", "n.wav", "m.wav"},
     2,
     Block("d.wav", kGoodFix) + "\n" + Block("n.wav", "RIFF size 0 -> 28\n"),
     "wavheader: n.wav: Aucun chunk data trouvé : seule la taille RIFF serait corrigée.\n"
     "wavheader: m.wav: Aucun chunk data trouvé : seule la taille RIFF serait corrigée.\n"},

    // A repair at launch: a recording finished long ago is repaired, and may keep its time.
    {"FixMinAgeTakesAFileLongFinished",
     {{"d.wav", "damaged", "good"}},
     {"fix", "--min-age", "30", "--keep-mtime", "d.wav"},
     0,
     kGoodFix,
     ""},
    {"UsageMinAgeNotSeconds",
     {{"d.wav", "damaged"}},
     {"fix", "--min-age", "soon", "d.wav"},
     2,
     "",
     StartsWith("wavheader: fix: --min-age wants a number of seconds, 0 or more\n" + kUsageStart)},

    // check: one line per file, only the fields that differ; exit 0, 1 or 2.
    {"CheckGood", {{"good.wav", "good"}}, {"check", "good.wav"}, 0, "good.wav: ok\n", ""},
    {"CheckNeedsRepair",
     {{"good.wav", "good"}, {"d.wav", "damaged"}, {"r.wav", "riff-0"}, {"z.wav", "data-0"}},
     {"check", "good.wav", "d.wav", "r.wav", "z.wav"},
     1,
     "good.wav: ok\n"
     "d.wav: RIFF size 0 -> 992, data size 0 -> 956\n"
     "r.wav: RIFF size 0 -> 992\n"
     "z.wav: data size 0 -> 956\n",
     ""},
    {"CheckErrorWinsOverRepair",
     {{"d.wav", "damaged"}, {"x.wav", "not-riff"}},
     {"check", "nofolder/a.wav", "d.wav", "x.wav"},
     2,
     "d.wav: RIFF size 0 -> 992, data size 0 -> 956\n",
     "wavheader: nofolder/a.wav: Invalid filename.\n"
     "wavheader: x.wav: Fichier non-RIFF. Processus annulé.\n"},
    // Without a data chunk only the RIFF size would be written: named when it would change, and
    // the file is still an error, as fix reports it.
    {"CheckNoDataChunk",
     {{"n.wav", "no-data-damaged"}, {"m.wav", "no-data"}},
     {"check", "n.wav", "m.wav"},
     2,
     "n.wav: RIFF size 0 -> 28\n",
     "wavheader: n.wav: Aucun chunk data trouvé : seule la taille RIFF serait corrigée.\n"
     "wavheader: m.wav: Aucun chunk data trouvé : seule la taille RIFF serait corrigée.\n"},
    // The smallest files: a header with no chunk is refused after its RIFF size, in words that
    // say whether it was written; the smallest file of each rule gets its two sizes.
    {"CheckTwelveBytes",
     {{"b.wav", "bare"}, {"c.wav", "bare-riff-right"}},
     {"check", "b.wav", "c.wav"},
     2,
     "b.wav: RIFF size 0 -> 4\n",
     "wavheader: b.wav: Aucun chunk data trouvé : seule la taille RIFF serait corrigée.\n"
     "wavheader: c.wav: Aucun chunk data trouvé : seule la taille RIFF serait corrigée.\n"},
    {"CheckJsonTwelveBytes",
     {{"b.wav", "bare"}},
     {"check", "--json", "b.wav"},
     2,
     R"({"file":"b.wav","status":"error","message":"Aucun chunk data trouvé : seule la taille RIFF serait )"
     R"(corrigée.","file_size":12,"riff_size":{"old":0,"new":4}})" "\n",
     ""},
    {"FixTwelveBytes",
     {{"b.wav", "bare", "bare-riff-right"}},
     {"fix", "b.wav"},
     2,
     "RIFF size 0 -> 4\n",
     "wavheader: b.wav: Aucun chunk data trouvé : seule la taille RIFF a été corrigée.\n"},
    {"FixJsonTwelveBytes",
     {{"b.wav", "bare", "bare-riff-right"}},
     {"fix", "--json", "b.wav"},
     2,
     R"({"file":"b.wav","status":"error","message":"Aucun chunk data trouvé : seule la taille RIFF a été )"
     R"(corrigée.","file_size":12,"riff_size":{"old":0,"new":4}})" "\n",
     ""},
    {"CheckSmallestOfEachRule",
     {{"e.wav", "smallest-empty-data"}, {"i.wav", "smallest-info"}, {"c.wav", "smallest-cue"},
      {"a.wav", "smallest-audio"}},
     {"check", "e.wav", "i.wav", "c.wav", "a.wav"},
     1,
     "e.wav: RIFF size 0 -> 12\n"
     "i.wav: RIFF size 0 -> 26, data size 0 -> 2\n"
     "c.wav: RIFF size 0 -> 22, data size 0 -> 2\n"
     "a.wav: RIFF size 0 -> 14, data size 0 -> 2\n",
     ""},
    {"CheckJsonSmallestOfEachRule",
     {{"i.wav", "smallest-info"}, {"c.wav", "smallest-cue"}},
     {"check", "--json", "i.wav", "c.wav"},
     1,
     R"({"file":"i.wav","status":"needs repair","file_size":34,"riff_size":{"old":0,"new":26},)"
     R"("data_size":{"old":0,"new":2},"data_offset":20,"info_size":12})" "\n"
     R"({"file":"c.wav","status":"needs repair","file_size":30,"riff_size":{"old":0,"new":22},)"
     R"("data_size":{"old":0,"new":2},"data_offset":20,"info_size":0})" "\n",
     ""},
    {"FixJsonSmallestOfEachRule",
     {{"i.wav", "smallest-info", "smallest-info-repaired"}, {"c.wav", "smallest-cue", "smallest-cue-repaired"}},
     {"fix", "--json", "i.wav", "c.wav"},
     0,
     R"({"file":"i.wav","status":"repaired","file_size":34,"riff_size":{"old":0,"new":26},)"
     R"("data_size":{"old":0,"new":2},"data_offset":20,"info_size":12})" "\n"
     R"({"file":"c.wav","status":"repaired","file_size":30,"riff_size":{"old":0,"new":22},)"
     R"("data_size":{"old":0,"new":2},"data_offset":20,"info_size":0})" "\n",
     ""},
    // An odd chunk with its pad byte, another behind it: a healthy file, listed as it is.
    {"CheckOddChunkBehindTheAudio", {{"o.wav", "odd-chunk-behind"}}, {"check", "o.wav"}, 0, "o.wav: ok\n", ""},
    {"HeaderOddChunkBehindTheAudio",
     {{"o.wav", "odd-chunk-behind"}},
     {"header", "o.wav"},
     0,
     "RIFF: Offset: 8 - Size 1078\n"
     "WAVE: Offset: 8 - Size 1078\n"
     "fmt : Offset: 20 - Size 16\n"
     "data : Offset: 44 - Size 956\n"
     "info : Offset: 0 - Size 0\n",
     ""},
    {"FixOddChunkBehindTheAudio",
     {{"o.wav", "odd-chunk-behind"}},
     {"fix", "--json", "o.wav"},
     0,
     R"({"file":"o.wav","status":"ok","file_size":1086,"riff_size":{"old":1078,"new":1078},)"
     R"("data_size":{"old":956,"new":956},"data_offset":44,"info_size":0})" "\n",
     ""},
    {"CheckFileNamedLikeAnOption", {{"-g.wav", "good"}}, {"check", "--", "-g.wav"}, 0, "-g.wav: ok\n", ""},

    // Usage errors: nothing is touched.
    {"UsageNoCommand", {}, {}, 2, "", StartsWith("wavheader: missing command\n" + kUsageStart)},
    {"UsageUnknownCommand",
     {{"d.wav", "damaged"}},
     {"repair", "d.wav"},
     2,
     "",
     StartsWith("wavheader: unknown command 'repair'\n" + kUsageStart)},
    {"UsageNoFile", {}, {"check"}, 2, "", StartsWith("wavheader: check: missing FILE\n" + kUsageStart)},
    {"UsageUnknownOptionFixesNothing",
     {{"d.wav", "damaged"}},
     {"fix", "--force", "d.wav"},
     2,
     "",
     StartsWith("wavheader: fix: unrecognized option '--force'\n" + kUsageStart)},
    {"UsageDryRunOutsideFix",
     {{"good.wav", "good"}},
     {"header", "--dry-run", "good.wav"},
     2,
     "",
     StartsWith("wavheader: header: unrecognized option '--dry-run'\n" + kUsageStart)},

    {"Help", {}, {"--help"}, 0, StartsWith(kUsageStart), ""},
    {"Version", {}, {"--version"}, 0, "wavheader " WAVHEADER_VERSION "\n", ""},
};

// A row by its name in ctest's and gtest's output.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

bool KeepsTime(const Case& c) { return std::find(c.args.begin(), c.args.end(), "--keep-mtime") != c.args.end(); }

// Only fix without --dry-run may write.
bool MayWrite(const Case& c) {
  const auto& a = c.args;
  return !a.empty() && a[0] == "fix" && std::find(a.begin(), a.end(), "--dry-run") == a.end();
}

// ---- Running the program ---------------------------------------------------------------------

using fixtures::Outcome;
using fixtures::RunWavheader;

// Every change inside a folder that a reader must not cause, as inotify reports it.
class ChangeWatch {
 public:
  explicit ChangeWatch(const std::filesystem::path& folder)
      : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ < 0 || inotify_add_watch(fd_, folder.c_str(),
                                     IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB | IN_CREATE | IN_DELETE |
                                         IN_MOVED_FROM | IN_MOVED_TO) < 0)
      throw std::runtime_error("inotify failed");
  }
  ~ChangeWatch() { close(fd_); }
  ChangeWatch(const ChangeWatch&) = delete;
  ChangeWatch& operator=(const ChangeWatch&) = delete;

  // "name: mask" for each event so far.
  std::vector<std::string> Events() const {
    std::vector<std::string> events;
    alignas(inotify_event) char buffer[4096];
    ssize_t n = 0;
    while ((n = read(fd_, buffer, sizeof buffer)) > 0) {
      for (char* p = buffer; p < buffer + n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(p);
        events.push_back(std::string(event->len ? event->name : "") + ": " + std::to_string(event->mask));
        p += sizeof(inotify_event) + event->len;
      }
    }
    return events;
  }

 private:
  int fd_;
};

// A time well in the past, so a write in the same second as the setup still shows.
constexpr timespec kOldTime = {978'307'200, 0};  // 2001-01-01

timespec ModificationTime(const std::filesystem::path& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return {};
  return info.st_mtim;
}

void ExpectStream(const char* stream, const Text& expected, const std::string& actual) {
  if (expected.prefix) {
    EXPECT_EQ(actual.substr(0, expected.text.size()), expected.text) << stream << ":\n" << actual;
  } else {
    EXPECT_EQ(actual, expected.text) << stream;
  }
}

class Cli : public testing::TestWithParam<Case> {};

TEST_P(Cli, Runs) {
  const Case& c = GetParam();
  const bool may_write = MayWrite(c);
  const fixtures::TempDir folder;
  for (const File& file : c.files) {
    const std::filesystem::path path = folder.path() / file.name;
    if (file.kind == kFifo) {
      ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
      continue;
    }
    folder.Write(file.name, Kinds().at(file.kind));
    const timespec times[2] = {kOldTime, kOldTime};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    if (!may_write) {
      ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    }
  }
  const ChangeWatch watch(folder.path());

  const Outcome outcome = RunWavheader(folder.path(), c.args);

  EXPECT_EQ(outcome.status, c.status) << "stderr:\n" << outcome.err;
  ExpectStream("stdout", c.out, outcome.out);
  ExpectStream("stderr", c.err, outcome.err);
  for (const File& file : c.files) {
    if (file.kind == kFifo) continue;
    const std::string path = (folder.path() / file.name).string();
    const std::string& expected = file.after.empty() ? file.kind : file.after;
    EXPECT_TRUE(fixtures::ReadFile(path) == Kinds().at(expected)) << file.name << " should hold " << expected;
    // A file that keeps its bytes is not written at all, by fix too.
    if (!may_write || KeepsTime(c) || file.after.empty()) {
      const timespec mtime = ModificationTime(path);
      EXPECT_TRUE(mtime.tv_sec == kOldTime.tv_sec && mtime.tv_nsec == kOldTime.tv_nsec)
          << file.name << ": modification time changed";
    }
  }
  if (!may_write) {
    EXPECT_EQ(watch.Events(), std::vector<std::string>{}) << "a file was opened for writing or changed";
  }
}

INSTANTIATE_TEST_SUITE_P(Table, Cli, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& row) { return row.param.name; });

// A file written a moment ago may still be recording: --min-age leaves it as it is, says so on
// standard output, and counts it apart; an error it is not.
TEST(CliMinAge, SkipsAFileStillBeingWritten) {
  const fixtures::TempDir folder;
  const std::filesystem::path old_take = folder.path() / "a.wav";
  folder.Write("a.wav", Kinds().at("damaged"));
  const timespec times[2] = {kOldTime, kOldTime};
  ASSERT_EQ(utimensat(AT_FDCWD, old_take.c_str(), times, 0), 0);
  folder.Write("b.wav", Kinds().at("damaged"));

  const Outcome text = RunWavheader(folder.path(), {"fix", "--min-age", "30", "-r", "."});
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.out.find("==> ./b.wav <==\nskipped: changed "), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("less than 30 s: it may still be recording\n"), std::string::npos) << text.out;
  EXPECT_EQ(text.err, "2 files: 0 ok, 1 repaired, 1 skipped, 0 errors\n");
  EXPECT_TRUE(fixtures::ReadFile((folder.path() / "b.wav").string()) == Kinds().at("damaged"));

  const Outcome json = RunWavheader(folder.path(), {"fix", "--min-age", "30", "--json", "b.wav"});
  EXPECT_EQ(json.out.rfind(R"({"file":"b.wav","status":"skipped","message":"changed )", 0), 0u) << json.out;
}

}  // namespace
