// What wavheader prints, as values: the JSON numbers of files past 4 GiB (sizes beyond 32 bits,
// never text), and the paths of a walk whose folder argument ends in '/'.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/riff_builder.h"
#include "support/run_wavheader.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using fixtures::Bytes;
using fixtures::Outcome;
using fixtures::RunWavheader;
using Json = nlohmann::json;

constexpr std::uint64_t kGiB = 1ull << 30;

std::vector<Json> ParseLines(const std::string& text) {
  std::vector<Json> objects;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    try {
      objects.push_back(Json::parse(line));  // strict: one JSON value, nothing else
    } catch (const Json::parse_error& error) {
      ADD_FAILURE() << error.what() << "\n" << line;
    }
  }
  return objects;
}

// The value at `pointer` is an unsigned JSON integer holding `expected` in full.
void ExpectSize(const Json& object, const std::string& pointer, std::uint64_t expected) {
  const Json& value = object.at(Json::json_pointer(pointer));
  ASSERT_TRUE(value.is_number_unsigned()) << pointer << " is " << value.dump();
  EXPECT_EQ(value.get<std::uint64_t>(), expected) << pointer;
}

// ---- Past 4 GiB: sparse files, a header and a hole ------------------------------------------

// An RF64 recording cut off before its ds64 chunk was filled in (data header at 72, 16-bit mono).
Bytes Rf64NeverFilledIn() {
  Bytes head = fixtures::CanonicalRf64(0);
  for (const std::size_t field : {20, 28, 36}) fixtures::SetLe64(head, field, 0);
  return head;
}
// A RIFF recording with a JUNK chunk kept for ds64 (data header at 72, 16-bit stereo).
Bytes RiffWithRoomForDs64() {
  fixtures::Riff riff;
  riff.Chunk("JUNK", Bytes(28, 0)).Chunk("fmt ", fixtures::PcmFormat(48000, 2, 16)).ChunkSized("data", 0, {});
  return riff.RiffSize(0).Build();
}

struct LongFile {
  const char* name;
  Bytes head;
  std::uint64_t size;
  std::uint64_t block_align;
};

class PastFourGiB : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const LongFile& file : files_) fs::resize_file(folder_.Write(file.name, file.head), file.size);
  }
  std::vector<Json> Run(std::vector<std::string> args) const {
    for (const LongFile& file : files_) args.push_back(file.name);
    const Outcome outcome = RunWavheader(folder_.path(), args);
    const std::vector<Json> objects = ParseLines(outcome.out);
    EXPECT_EQ(objects.size(), files_.size()) << outcome.out << outcome.err;
    return objects;
  }

  fixtures::TempDir folder_;
  // Sizes past 2^32 whose low 32 bits alone would read as a small, plausible file.
  const std::vector<LongFile> files_ = {
      {"rf64.wav", Rf64NeverFilledIn(), 5 * kGiB + 4096, 2},
      {"promoted.wav", RiffWithRoomForDs64(), 4 * kGiB + 1000, 4},
  };
};

TEST_F(PastFourGiB, CheckAndFixGiveEverySizeAsAFullNumber) {
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"check", "--json"}, {"fix", "--json"}}) {
    const std::vector<Json> objects = Run(command);
    for (std::size_t i = 0; i < objects.size() && i < files_.size(); ++i) {
      const LongFile& file = files_[i];
      const std::uint64_t data = file.size - 80;
      SCOPED_TRACE(command[0] + " " + file.name);
      EXPECT_EQ(objects[i].at("status"), command[0] == "check" ? "needs repair" : "repaired");
      ExpectSize(objects[i], "/file_size", file.size);
      ExpectSize(objects[i], "/riff_size/new", file.size - 8);
      ExpectSize(objects[i], "/data_size/new", data);
      ExpectSize(objects[i], "/sample_count/new", data / file.block_align);
      ExpectSize(objects[i], "/data_offset", 80);
      ExpectSize(objects[i], "/riff_size/old", 0);
    }
    if (objects.size() == 2) {
      EXPECT_EQ(objects[1].at("form"), (Json{{"old", "RIFF"}, {"new", "RF64"}}));
    }
  }
  // Repaired: check finds every size in place, and says so in the same numbers.
  for (const Json& object : Run({"check", "--json"})) {
    EXPECT_EQ(object.at("status"), "ok") << object.dump();
    EXPECT_EQ(object.at("riff_size").at("old"), object.at("riff_size").at("new"));
  }
}

TEST_F(PastFourGiB, HeaderGivesTheSizesOfDs64AsFullNumbers) {
  Run({"fix", "--json"});
  const std::vector<Json> objects = Run({"header", "--json"});
  for (std::size_t i = 0; i < objects.size() && i < files_.size(); ++i) {
    SCOPED_TRACE(files_[i].name);
    ASSERT_EQ(objects[i].at("chunks").size(), 5u);
    ExpectSize(objects[i], "/chunks/0/size", files_[i].size - 8);  // RIFF
    ExpectSize(objects[i], "/chunks/3/offset", 80);                // data
    ExpectSize(objects[i], "/chunks/3/size", files_[i].size - 80);
  }
}

// ---- A folder argument ending in '/' --------------------------------------------------------

// Its walked paths have one separator, compared with the paths as written, not with another run.
TEST(WalkedPaths, OneSeparatorBehindAFolderArgumentEndingInASlash) {
  const fixtures::TempDir folder;
  fs::create_directories(folder.path() / "box" / "sub");
  folder.Write("box/a.wav", fixtures::CanonicalWave(956).Build());
  folder.Write("box/sub/b.wav", fixtures::CanonicalWave(956).RiffSize(0).Build());
  for (const std::string argument : {"box", "box/", "./box/"}) {
    const std::string prefix = argument.starts_with("./") ? "./box/" : "box/";
    const Outcome text = RunWavheader(folder.path(), {"check", "-r", argument});
    EXPECT_EQ(text.out, prefix + "a.wav: ok\n" + prefix + "sub/b.wav: RIFF size 0 -> 992\n") << argument;
    const std::vector<Json> objects = ParseLines(RunWavheader(folder.path(), {"check", "-r", "--json", argument}).out);
    ASSERT_EQ(objects.size(), 2u) << argument;
    EXPECT_EQ(objects[0].at("file"), prefix + "a.wav");
    EXPECT_EQ(objects[1].at("file"), prefix + "sub/b.wav");
  }
}

}  // namespace
