// wavheader over a folder tree, run as a process: the walk (which files, in which order, what
// is an error), -j N against -j 1, JSON Lines, the summary and the progress line.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/riff_builder.h"
#include "support/run_wavheader.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using fixtures::Bytes;
using fixtures::Outcome;
using fixtures::RunOptions;
using fixtures::RunWavheader;

// ---- The tree --------------------------------------------------------------------------------

enum class Kind { kGood, kDamaged, kRiffZero, kDataZero, kTagged, kTaggedDamaged, kNotRiff };

Bytes Good() { return fixtures::CanonicalWave(956).Build(); }
Bytes Tagged() { return fixtures::CanonicalWave(956).List("INFO", {{"INAM", "Dictation"}}).Build(); }

Bytes WithZeros(Bytes bytes, bool riff, bool data) {
  if (riff) fixtures::SetLe32(bytes, 4, 0);
  if (data) fixtures::SetLe32(bytes, 40, 0);
  return bytes;
}

Bytes BytesOf(Kind kind) {
  switch (kind) {
    case Kind::kGood: return Good();
    case Kind::kDamaged: return WithZeros(Good(), true, true);
    case Kind::kRiffZero: return WithZeros(Good(), true, false);
    case Kind::kDataZero: return WithZeros(Good(), false, true);
    case Kind::kTagged: return Tagged();
    case Kind::kTaggedDamaged: return WithZeros(Tagged(), true, true);
    case Kind::kNotRiff: {
      Bytes bytes = Good();
      bytes[3] = 'X';
      return bytes;
    }
  }
  return {};
}

// What check says after "PATH: ", or the message of the error.
std::string CheckText(Kind kind) {
  switch (kind) {
    case Kind::kGood:
    case Kind::kTagged: return "ok";
    case Kind::kDamaged: return "RIFF size 0 -> 992, data size 0 -> 956";
    case Kind::kRiffZero: return "RIFF size 0 -> 992";
    case Kind::kDataZero: return "data size 0 -> 956";
    case Kind::kTaggedDamaged: return "RIFF size 0 -> 1022, data size 0 -> 956";
    case Kind::kNotRiff: return "Fichier non-RIFF. Processus annulé.";
  }
  return {};
}

// One entry the walk must give: a file of a kind, or an error with its message.
struct Expected {
  std::string path;
  std::optional<Kind> kind;
  std::string error;
};

constexpr Kind kCycle[] = {Kind::kGood, Kind::kDamaged, Kind::kRiffZero, Kind::kDataZero,
                           Kind::kTagged, Kind::kTaggedDamaged, Kind::kNotRiff, Kind::kGood};
constexpr const char* kEndings[] = {".wav", ".WAV", ".Wave", ".rf64", ".BW64", ".wav", ".wav", ".wav"};

// A tree of a few hundred small recordings in nested folders, among files the walk must pass
// by, and the entries that are errors: an unreadable folder, a link that loops, a name with a
// newline, a named pipe. Returns every entry a walk of "tree" gives, in any order.
std::vector<Expected> MakeTree(const fs::path& root) {
  std::vector<Expected> expected;
  const auto put = [&](const std::string& path, Kind kind) {
    fs::create_directories((root / path).parent_path());
    fixtures::WriteFile((root / path).string(), BytesOf(kind));
    expected.push_back({"tree/" + path, kind, {}});
  };
  for (int box = 0; box < 6; ++box) {
    for (int n = 0; n < 48; ++n) {
      const std::string folder = "box-" + std::to_string(box) + (n % 3 == 2 ? "/inner/deeper" : "");
      put(folder + "/rec-" + std::to_string(n) + kEndings[n % 8], kCycle[(n + box) % 8]);
      fixtures::WriteFile((root / folder / ("notes-" + std::to_string(n) + ".txt")).string(), Good());
    }
  }
  // Paths in byte order are not names in byte order folder by folder: "a-b/" < "a.wav" < "a/".
  put("a/x.wav", Kind::kDamaged);
  put("a-b/y.wav", Kind::kGood);
  put("a.wav", Kind::kDataZero);
  put("caf\xe9.wav", Kind::kGood);  // not UTF-8
  fixtures::WriteFile((root / "a.wav.bak").string(), Good());

  fs::create_directory_symlink("box-0", root / "linked-box");  // not walked into
  fs::create_symlink("a-b/y.wav", root / "link.wav");          // read like a file
  expected.push_back({"tree/link.wav", Kind::kGood, {}});
  fs::create_symlink("loop.wav", root / "loop.wav");
  expected.push_back({"tree/loop.wav", {}, "I/O error 40."});
  fixtures::WriteFile((root / "new\nline.wav").string(), Good());
  expected.push_back({"tree/new?line.wav", {}, "Name contains a newline: not read."});
  mkfifo((root / "pipe.wav").c_str(), 0600);
  expected.push_back({"tree/pipe.wav", {}, "Not a regular file."});
  fs::create_directory(root / "locked");
  fixtures::WriteFile((root / "locked" / "inside.wav").string(), Good());
  chmod((root / "locked").c_str(), 0);
  expected.push_back({"tree/locked", {}, "File access denied."});

  std::sort(expected.begin(), expected.end(), [](const Expected& a, const Expected& b) { return a.path < b.path; });
  return expected;
}

// Two trees alike, each in a folder of its own as "tree", so that runs print the same paths.
class Archive : public testing::Test {
 protected:
  void SetUp() override {
    expected_ = MakeTree(first_.path() / "tree");
    MakeTree(second_.path() / "tree");
  }
  void TearDown() override {
    chmod((first_.path() / "tree" / "locked").c_str(), 0700);
    chmod((second_.path() / "tree" / "locked").c_str(), 0700);
  }

  static Outcome Run(const fixtures::TempDir& folder, std::vector<std::string> args, RunOptions options = {}) {
    options.without_root_file_rights = true;
    return RunWavheader(folder.path(), args, options);
  }

  // Every file of the tree, by path, with its bytes.
  static std::map<std::string, Bytes> Contents(const fixtures::TempDir& folder) {
    std::map<std::string, Bytes> contents;
    for (const auto& entry : fs::recursive_directory_iterator(folder.path() / "tree",
                                                              fs::directory_options::skip_permission_denied)) {
      if (!entry.is_symlink() && entry.is_regular_file())
        contents[entry.path().string().substr(folder.path().string().size())] = fixtures::ReadFile(entry.path());
    }
    return contents;
  }

  std::size_t Count(const std::function<bool(const Expected&)>& which) const {
    return static_cast<std::size_t>(std::count_if(expected_.begin(), expected_.end(), which));
  }

  fixtures::TempDir first_;
  fixtures::TempDir second_;
  std::vector<Expected> expected_;
};

bool IsError(const Expected& e) { return !e.kind || *e.kind == Kind::kNotRiff; }
bool IsHealthy(const Expected& e) { return e.kind && CheckText(*e.kind) == "ok"; }

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// ---- The walk --------------------------------------------------------------------------------

TEST_F(Archive, CheckTakesEveryRecordingInByteOrderAndReportsEachBadEntry) {
  const Outcome outcome = Run(first_, {"check", "-r", "-j", "1", "tree"});

  std::string out, err;
  for (const Expected& e : expected_) {
    if (IsError(e))
      err += "wavheader: " + e.path + ": " + (e.kind ? CheckText(*e.kind) : e.error) + "\n";
    else
      out += e.path + ": " + CheckText(*e.kind) + "\n";
  }
  const std::size_t errors = Count(IsError), healthy = Count(IsHealthy);
  err += std::to_string(expected_.size()) + " files: " + std::to_string(healthy) + " ok, " +
         std::to_string(expected_.size() - healthy - errors) + " need repair, " + std::to_string(errors) + " errors\n";
  EXPECT_EQ(outcome.out, out);
  EXPECT_EQ(outcome.err, err);
  EXPECT_EQ(outcome.status, 2);
  EXPECT_GT(expected_.size(), 290u);
}

TEST_F(Archive, FixRepairsEveryDamagedRecordingAndLeavesTheRestAlone) {
  const std::map<std::string, Bytes> before = Contents(first_);
  const Outcome fixed = Run(first_, {"fix", "-r", "tree"});
  EXPECT_EQ(fixed.status, 2) << fixed.err;

  for (const auto& [path, bytes] : Contents(first_)) {
    const auto it = std::find_if(expected_.begin(), expected_.end(),
                                 [&](const Expected& e) { return "/" + e.path == path; });
    if (it == expected_.end() || IsError(*it)) {
      EXPECT_TRUE(bytes == before.at(path)) << path << " was not to be touched";
    } else {
      const bool tagged = *it->kind == Kind::kTagged || *it->kind == Kind::kTaggedDamaged;
      EXPECT_TRUE(bytes == (tagged ? Tagged() : Good())) << path;
    }
  }
  const Outcome checked = Run(first_, {"check", "-r", "tree"});
  EXPECT_NE(Lines(checked.err).back().find(" 0 need repair, "), std::string::npos) << checked.err;
}

// Without -r a folder is the error it always was; with it, a link named on the command line is
// walked (itself, or a folder on its path), and a file named there is taken whatever its name.
TEST_F(Archive, ArgumentsKeepTheirMeaning) {
  struct Row {
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
  };
  const Row rows[] = {
      {{"check", "tree/a"}, 2, "", "wavheader: tree/a: File access denied.\n"},
      {{"check", "-r", "tree/a", "tree/a.wav.bak"}, 1,
       "tree/a/x.wav: RIFF size 0 -> 992, data size 0 -> 956\ntree/a.wav.bak: ok\n",
       "2 files: 1 ok, 1 needs repair, 0 errors\n"},
      {{"header", "-r", "tree/a-b"}, 0,
       "==> tree/a-b/y.wav <==\nRIFF: Offset: 8 - Size 992\nWAVE: Offset: 8 - Size 992\n"
       "fmt : Offset: 20 - Size 16\ndata : Offset: 44 - Size 956\ninfo : Offset: 0 - Size 0\n",
       ""},
      // Filled below from the same walk under the link's target.
      {{"check", "-r", "tree/linked-box/inner/"}, 0, "", ""},
      {{"check", "-r", "tree/linked-box"}, 0, "", ""},
      {{"check", "-r", "--", "-j"}, 2, "", "wavheader: -j: File not found.\n"},
  };
  for (Row row : rows) {
    if (row.args.back().starts_with("tree/linked-box")) {
      const std::string target = std::regex_replace(row.args.back(), std::regex("linked-box"), "box-0");
      const Outcome direct = Run(first_, {"check", "-r", target});
      row.status = direct.status;
      row.out = std::regex_replace(direct.out, std::regex("box-0"), "linked-box");
      row.err = std::regex_replace(direct.err, std::regex("box-0"), "linked-box");
      ASSERT_FALSE(row.out.empty());
    }
    const Outcome outcome = Run(first_, row.args);
    EXPECT_EQ(outcome.status, row.status) << row.args.back();
    EXPECT_EQ(outcome.out, row.out) << row.args.back();
    EXPECT_EQ(outcome.err, row.err) << row.args.back();
  }
}

// ---- Jobs ------------------------------------------------------------------------------------

TEST_F(Archive, FourJobsPrintAndWriteWhatOneJobDoes) {
  const std::vector<std::vector<std::string>> commands = {
      {"check", "-r"},  {"check", "-r", "--json"},         {"fix", "-r", "--dry-run"},
      {"header", "-r"}, {"format", "-r", "--json"},        {"fix", "-r"},
  };
  for (std::vector<std::string> args : commands) {
    const std::string name = args.front() + (args.size() > 2 ? " " + args.back() : "");
    args.push_back("tree");
    std::vector<std::string> one = args, four = args;
    one.insert(one.begin() + 1, {"-j", "1"});
    four.insert(four.begin() + 1, {"--jobs=4"});
    const Outcome a = Run(first_, one);
    const Outcome b = Run(second_, four);
    EXPECT_EQ(a.status, b.status) << name;
    EXPECT_EQ(a.out, b.out) << name;
    EXPECT_EQ(a.err, b.err) << name;
    EXPECT_FALSE(a.out.empty()) << name;
    EXPECT_TRUE(Contents(first_) == Contents(second_)) << name << ": the trees differ afterwards";
  }
}

// A recording met under two names in one walk (a link beside it, a hard link) is repaired under
// the first; the second name finds it repaired, as with one job, however the jobs meet them.
TEST(ArchiveJobs, AFileUnderTwoNamesIsRepairedOnceAsWithOneJob) {
  const fixtures::TempDir folder;
  const fs::path tree = folder.path() / "tree";
  fs::create_directory(tree);
  constexpr int kPairs = 8;
  const auto name = [](int n, const char* tail) { return "r" + std::to_string(n) + tail; };
  // Written in place: a hard link shares the bytes.
  const auto damage = [&] {
    for (int n = 0; n < kPairs; ++n) fixtures::WriteFile(tree / name(n, ".wav"), WithZeros(Good(), true, true));
  };
  damage();
  for (int n = 0; n < kPairs; ++n) {
    // "r0.wav" and "r0l.wav" are neighbours in the walk's order, taken by two jobs at once.
    if (n % 2)
      fs::create_hard_link(tree / name(n, ".wav"), tree / name(n, "l.wav"));
    else
      fs::create_symlink(name(n, ".wav"), tree / name(n, "l.wav"));
  }
  const Outcome one = RunWavheader(folder.path(), {"fix", "-r", "--json", "-j", "1", "tree"});
  ASSERT_EQ(one.err, "16 files: 8 ok, 8 repaired, 0 errors\n");
  for (int run = 0; run < 40; ++run) {
    damage();
    const Outcome two = RunWavheader(folder.path(), {"fix", "-r", "--json", "-j", "2", "tree"});
    ASSERT_EQ(two.out, one.out) << "run " << run;
    ASSERT_EQ(two.err, one.err) << "run " << run;
  }
}

// Files that vanish while the walk and the jobs run: each one an error, the rest checked, no
// hang, and the summary counts what was printed.
TEST(ArchiveVanishing, FilesRemovedDuringTheRunAreErrors) {
  const fixtures::TempDir folder;
  constexpr int kFiles = 3000;
  for (int n = 0; n < kFiles; ++n)
    folder.Write("f-" + std::to_string(n) + ".wav", Good());
  std::atomic<bool> stop = false;
  std::thread remover([&] {
    for (int n = kFiles - 1; n >= 0 && !stop; n -= 2) fs::remove(folder.path() / ("f-" + std::to_string(n) + ".wav"));
  });
  const Outcome outcome = RunWavheader(folder.path(), {"check", "-r", "-j", "4", "."});
  stop = true;
  remover.join();

  const std::regex ok(R"(\./f-\d+\.wav: ok)"), gone(R"(wavheader: \./f-\d+\.wav: File not found\.)");
  const std::vector<std::string> out = Lines(outcome.out), err = Lines(outcome.err);
  ASSERT_FALSE(err.empty());
  for (const std::string& line : out) EXPECT_TRUE(std::regex_match(line, ok)) << line;
  for (std::size_t i = 0; i + 1 < err.size(); ++i) EXPECT_TRUE(std::regex_match(err[i], gone)) << err[i];
  const std::size_t errors = err.size() - 1;
  std::smatch summary;
  ASSERT_TRUE(std::regex_match(err.back(), summary, std::regex(R"(([\d,]+) files: ([\d,]+) ok, 0 need repair, ([\d,]+) errors?)")))
      << err.back();
  const auto number = [](std::string digits) {
    std::erase(digits, ',');
    return std::stoul(digits);
  };
  EXPECT_EQ(number(summary[1]), out.size() + errors);
  EXPECT_EQ(number(summary[2]), out.size());
  EXPECT_EQ(number(summary[3]), errors);
  EXPECT_EQ(outcome.status, errors ? 2 : 0);
}

// ---- JSON Lines ------------------------------------------------------------------------------

using Json = nlohmann::json;

// Each line parsed on its own by a strict parser; a line that is not JSON fails the test.
std::vector<Json> ParseLines(const std::string& text) {
  std::vector<Json> objects;
  for (const std::string& line : Lines(text)) {
    try {
      objects.push_back(Json::parse(line));
    } catch (const Json::parse_error& error) {
      ADD_FAILURE() << error.what() << "\n" << line;
    }
  }
  return objects;
}

// The path as JSON carries it: the byte that is not UTF-8 as U+FFFD.
std::string JsonPath(const std::string& path) {
  return std::regex_replace(path, std::regex("\xe9"), "\xef\xbf\xbd");
}

TEST_F(Archive, CheckJsonHasAnObjectPerEntryWithTheTextsFindings) {
  const Outcome outcome = Run(first_, {"check", "-r", "--json", "tree"});
  const std::vector<Json> objects = ParseLines(outcome.out);
  ASSERT_EQ(objects.size(), expected_.size());
  EXPECT_EQ(Lines(outcome.err).size(), 1u) << "only the summary on standard error:\n" << outcome.err;
  EXPECT_EQ(outcome.status, 2);

  for (std::size_t i = 0; i < objects.size(); ++i) {
    const Json& object = objects[i];
    const Expected& e = expected_[i];
    EXPECT_EQ(object.at("file"), JsonPath(e.path));
    if (IsError(e)) {
      EXPECT_EQ(object.at("status"), "error");
      EXPECT_EQ(object.at("message"), e.kind ? CheckText(*e.kind) : e.error);
      continue;
    }
    const bool tagged = *e.kind == Kind::kTagged || *e.kind == Kind::kTaggedDamaged;
    EXPECT_EQ(object.at("status"), IsHealthy(e) ? "ok" : "needs repair") << e.path;
    EXPECT_EQ(object.at("file_size"), tagged ? 1030 : 1000);
    EXPECT_EQ(object.at("riff_size").at("new"), tagged ? 1022 : 992);
    EXPECT_EQ(object.at("data_offset"), 44);
    EXPECT_EQ(object.at("data_size").at("new"), 956);
    EXPECT_EQ(object.at("info_size"), tagged ? 30 : 0);
    // The old values are what the text names, where it names them.
    const std::string text = CheckText(*e.kind);
    EXPECT_EQ(object.at("riff_size").at("old") == 0, text.find("RIFF size 0") != std::string::npos) << e.path;
    EXPECT_EQ(object.at("data_size").at("old") == 0, text.find("data size 0") != std::string::npos) << e.path;
  }
}

// fix's words, and the two listings' keys, on a few files.
TEST(ArchiveJson, EachSubcommandHasItsKeys) {
  const fixtures::TempDir folder;
  folder.Write("good.wav", Good());
  folder.Write("hurt.wav", WithZeros(Good(), true, true));
  const auto statuses = [&](const std::vector<std::string>& args) {
    std::vector<std::string> words;
    for (const Json& object : ParseLines(RunWavheader(folder.path(), args).out)) words.push_back(object.at("status"));
    return words;
  };
  EXPECT_EQ(statuses({"fix", "--dry-run", "--json", "good.wav", "hurt.wav"}),
            (std::vector<std::string>{"ok", "would repair"}));
  EXPECT_EQ(statuses({"fix", "--json", "good.wav", "hurt.wav"}), (std::vector<std::string>{"ok", "repaired"}));
  EXPECT_EQ(statuses({"fix", "--json", "good.wav", "hurt.wav"}), (std::vector<std::string>{"ok", "ok"}));

  const std::vector<Json> header = ParseLines(RunWavheader(folder.path(), {"header", "--json", "good.wav"}).out);
  ASSERT_EQ(header.size(), 1u);
  EXPECT_EQ(header[0].at("chunks"), Json::parse(R"([{"id": "RIFF", "offset": 8, "size": 992},
      {"id": "WAVE", "offset": 8, "size": 992}, {"id": "fmt", "offset": 20, "size": 16},
      {"id": "data", "offset": 44, "size": 956}, {"id": "info", "offset": 0, "size": 0}])"));

  const std::vector<Json> format = ParseLines(RunWavheader(folder.path(), {"format", "--json", "good.wav"}).out);
  ASSERT_EQ(format.size(), 1u);
  EXPECT_EQ(format[0], Json::parse(R"({"file": "good.wav", "status": "ok", "fmt": {"offset": 20, "size": 16},
      "format_tag": 1, "channels": 1, "samples_per_sec": 8000, "avg_bytes_per_sec": 16000, "block_align": 2})"));
}

// The listings' numbers in JSON are the values themselves, unsigned and 64-bit, where the lines
// print a RIFF file's sizes as signed 32-bit numbers.
TEST(ArchiveJson, ListingNumbersAreUnsigned) {
  const fixtures::TempDir folder;
  constexpr std::uint64_t kBig = 3ull << 30;
  Bytes big = Good();
  fixtures::SetLe32(big, 4, static_cast<std::uint32_t>(kBig - 8));
  fixtures::SetLe32(big, 40, static_cast<std::uint32_t>(kBig - 44));
  fixtures::SetLe32(big, 28, 0x8000'0000);  // AvgBytesPerSec past 2^31
  fs::resize_file(folder.Write("big.wav", Bytes(big.begin(), big.begin() + 44)), kBig);  // sparse
  Bytes wide = fixtures::CanonicalRf64(956);
  fixtures::SetLe64(wide, 20, 0x8000'0000'0000'0010);  // ds64's RIFF size past 2^63
  folder.Write("wide.wav", wide);

  const Outcome text = RunWavheader(folder.path(), {"header", "big.wav"});
  EXPECT_NE(text.out.find("RIFF: Offset: 8 - Size -1073741832\n"), std::string::npos) << text.out;

  const std::vector<Json> header = ParseLines(RunWavheader(folder.path(), {"header", "--json", "big.wav", "wide.wav"}).out);
  ASSERT_EQ(header.size(), 2u);
  EXPECT_EQ(header[0].at("chunks"), Json::parse(R"([{"id": "RIFF", "offset": 8, "size": 3221225464},
      {"id": "WAVE", "offset": 8, "size": 3221225464}, {"id": "fmt", "offset": 20, "size": 16},
      {"id": "data", "offset": 44, "size": 3221225428}, {"id": "info", "offset": 0, "size": 0}])"));
  EXPECT_EQ(header[1].at("chunks"), Json::parse(R"([{"id": "RIFF", "offset": 8, "size": 9223372036854775824},
      {"id": "WAVE", "offset": 8, "size": 9223372036854775824}, {"id": "fmt", "offset": 56, "size": 16},
      {"id": "data", "offset": 80, "size": 956}, {"id": "info", "offset": 0, "size": 0}])"));
  EXPECT_EQ(header[1].at("chunks")[0].at("size").get<std::uint64_t>(), 0x8000'0000'0000'0010u);

  const std::vector<Json> format = ParseLines(RunWavheader(folder.path(), {"format", "--json", "big.wav"}).out);
  ASSERT_EQ(format.size(), 1u);
  EXPECT_EQ(format[0].at("avg_bytes_per_sec"), 2147483648u);
}

// A check that stops at a file without a data chunk says in JSON what the text says: the RIFF
// size it would write, and a message that claims no write.
TEST(ArchiveJson, DeclinedCheckNamesTheFieldItWouldWrite) {
  const fixtures::TempDir folder;
  Bytes no_data = fixtures::Riff().Chunk("fmt ", fixtures::PcmFormat(8000, 1, 16)).RiffSize(17700).Build();
  folder.Write("n.wav", no_data);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"check", "--json", "n.wav"}, {"fix", "--dry-run", "--json", "n.wav"}}) {
    const Outcome outcome = RunWavheader(folder.path(), args);
    EXPECT_EQ(outcome.status, 2);
    const std::vector<Json> objects = ParseLines(outcome.out);
    ASSERT_EQ(objects.size(), 1u) << args[0];
    EXPECT_EQ(objects[0], Json::parse(R"({"file": "n.wav", "status": "error",
        "message": "Aucun chunk data trouvé : seule la taille RIFF serait corrigée.",
        "file_size": 36, "riff_size": {"old": 17700, "new": 28}})"))
        << args[0];
  }
  EXPECT_EQ(fixtures::ReadFile((folder.path() / "n.wav").string()), no_data);
}

// ---- Summary and progress --------------------------------------------------------------------

TEST(ArchiveSummary, NamesWhatTheSubcommandDid) {
  struct Row {
    std::vector<std::string> args;
    std::string last_line;  // of standard error; empty: no summary
  };
  const Row rows[] = {
      {{"check", "-r", "."}, "3 files: 1 ok, 1 needs repair, 1 error"},
      {{"fix", "-r", "--dry-run", "."}, "3 files: 1 ok, 1 would repair, 1 error"},
      {{"header", "-r", "."}, "3 files: 3 listed, 0 errors"},
      {{"format", "-r", "--json", "."}, "3 files: 3 listed, 0 errors"},
      {{"fix", "-r", "."}, "3 files: 1 ok, 1 repaired, 1 error"},
      {{"check", "-r", "."}, "3 files: 2 ok, 0 need repair, 1 error"},
      {{"check", "-r", "good.wav"}, ""},  // one file
      {{"check", "good.wav", "hurt.wav"}, ""},  // no walk, not a terminal: the text it always was
  };
  const fixtures::TempDir folder;
  folder.Write("good.wav", Good());
  folder.Write("hurt.wav", WithZeros(Good(), true, true));
  folder.Write("x.wav", BytesOf(Kind::kNotRiff));
  for (const Row& row : rows) {
    const std::vector<std::string> err = Lines(RunWavheader(folder.path(), row.args).err);
    const std::string last = err.empty() ? "" : err.back();
    EXPECT_EQ(last.starts_with("wavheader: ") ? "" : last, row.last_line) << row.args.front();
  }
}

// The screen a terminal shows for `bytes`: a carriage return goes back to the line's start and
// later characters overwrite earlier ones; blanks at a line's end do not show.
std::string Screen(const std::string& bytes) {
  std::string screen, line;
  std::size_t column = 0;
  const auto end_line = [&] {
    line.erase(line.find_last_not_of(' ') + 1);
    if (!line.empty()) screen += line + '\n';
    line.clear();
    column = 0;
  };
  for (const char c : bytes) {
    if (c == '\n') {
      end_line();
    } else if (c == '\r') {
      column = 0;
    } else {
      if (column == line.size()) line += c; else line[column] = c;
      ++column;
    }
  }
  end_line();
  return screen;
}

TEST_F(Archive, ProgressLineOnATerminalOnlyAndErasedAtTheEnd) {
  const RunOptions terminal{.err_on_terminal = true};
  const Outcome piped = Run(first_, {"check", "-r", "tree"});
  const Outcome shown = Run(first_, {"check", "-r", "-j", "2", "tree"}, terminal);
  const Outcome off = Run(first_, {"check", "-r", "--no-progress", "tree"}, terminal);

  EXPECT_EQ(piped.err.find('\r'), std::string::npos);
  EXPECT_EQ(off.err, piped.err);
  const std::string total = std::to_string(expected_.size());
  EXPECT_TRUE(std::regex_search(shown.err, std::regex("\r\\d+ / " + total + " files: \\d+ ok, ")))
      << shown.err;
  // Nothing of the line is left on the screen, and nothing it covered is lost.
  EXPECT_EQ(Screen(shown.err), piped.err);
  EXPECT_EQ(shown.out, piped.out);
  EXPECT_EQ(shown.status, piped.status);

  // Files named one by one: a person at the terminal gets the summary, and one file no line.
  const Outcome two = Run(first_, {"check", "tree/a.wav", "tree/link.wav"}, terminal);
  EXPECT_EQ(Screen(two.err), "2 files: 1 ok, 1 needs repair, 0 errors\n");
  const Outcome one = Run(first_, {"check", "tree/link.wav"}, terminal);
  EXPECT_EQ(one.err, "");
}

// ---- Usage -----------------------------------------------------------------------------------

TEST(ArchiveUsage, JobsWantAPositiveNumber) {
  const fixtures::TempDir folder;
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"check", "-j", "0", "a.wav"}, {"check", "--jobs", "x", "a.wav"}, {"check", "a.wav", "-j"}}) {
    const Outcome outcome = RunWavheader(folder.path(), args);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_TRUE(outcome.err.starts_with("wavheader: check: -j/--jobs wants a number of files at once from 1 to "
                                        "1024\nUsage: wavheader header FILE...\n"))
        << outcome.err;
  }
}

}  // namespace
