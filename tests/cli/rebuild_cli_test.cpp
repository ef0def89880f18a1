// wavheader rebuild run as a process: what it prints, its exit status, and the files it leaves
// (the rebuilt one, the undo file, a new file), for each way a user calls it.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <numbers>
#include <filesystem>

#include "support/riff_builder.h"
#include "support/run_wavheader.h"
#include "support/temp_dir.h"

namespace {

using fixtures::Bytes;

// Two seconds of a chord, s16 stereo at 16 kHz.
Bytes Chord() {
  Bytes out;
  for (int i = 0; i < 32000; ++i) {
    for (const double hz : {440.0, 554.0}) {
      const auto sample = static_cast<std::int16_t>(8000 * std::sin(2 * std::numbers::pi * hz * i / 16000));
      fixtures::PutLe16(out, static_cast<std::uint16_t>(sample));
    }
  }
  return out;
}

const Bytes kHealthy = fixtures::Riff().Chunk("fmt ", fixtures::PcmFormat(16000, 2, 16)).Chunk("data", Chord()).Build();

Bytes ZeroedHeader() {
  Bytes file = kHealthy;
  std::fill_n(file.begin(), 44, 0);
  return file;
}

class RebuildCli : public ::testing::Test {
 protected:
  fixtures::Outcome Run(const std::vector<std::string>& args) { return fixtures::RunWavheader(dir_.path(), args); }
  std::string Put(const std::string& name, const Bytes& bytes) { return dir_.Write(name, bytes), name; }
  Bytes Read(const std::string& name) const { return fixtures::ReadFile((dir_.path() / name).string()); }
  bool Has(const std::string& name) const { return std::filesystem::exists(dir_.path() / name); }

  fixtures::TempDir dir_;
};

TEST_F(RebuildCli, RebuildsInPlaceSaysWhereEachAnswerCameFromAndUndoes) {
  Put("ref.wav", kHealthy);
  Put("take.wav", ZeroedHeader());

  const fixtures::Outcome rebuilt = Run({"rebuild", "--like", "ref.wav", "take.wav"});
  EXPECT_EQ(rebuilt.status, 0) << rebuilt.err;
  EXPECT_EQ(rebuilt.out,
            "rebuilt in place\n"
            "format: s16:16000:2\n"
            "encoding: s16 (--like ref.wav)\n"
            "channels: 2 (--like ref.wav)\n"
            "rate: 16000 Hz (--like ref.wav)\n"
            "audio start: byte 44 (--like ref.wav)\n"
            "data: offset 44, size 128000\n"
            "undo file: take.wav.rebuild-undo\n");
  EXPECT_EQ(Read("take.wav"), kHealthy);

  const fixtures::Outcome again = Run({"rebuild", "take.wav"});
  EXPECT_EQ(again.status, 2);
  EXPECT_EQ(again.err, "wavheader: take.wav: a wave file already (it starts with RIFF): use wavheader fix\n");

  const fixtures::Outcome undone = Run({"rebuild", "--undo", "take.wav"});
  EXPECT_EQ(undone.status, 0) << undone.err;
  EXPECT_EQ(Read("take.wav"), ZeroedHeader());
  EXPECT_FALSE(Has("take.wav.rebuild-undo"));
}

TEST_F(RebuildCli, JsonGivesNumbersAndSources) {
  Put("take.wav", ZeroedHeader());
  const fixtures::Outcome run = Run({"rebuild", "--json", "--dry-run", "--format", "s16:16000:2", "take.wav"});
  ASSERT_EQ(run.status, 0) << run.err;
  const nlohmann::json line = nlohmann::json::parse(run.out);
  EXPECT_EQ(line["status"], "would rebuild");
  EXPECT_EQ(line["rate"], 16000);
  EXPECT_EQ(line["data_offset"], 44);
  EXPECT_EQ(line["data_size"], 128000);
  EXPECT_EQ(line["sources"]["rate"], "--format");
  EXPECT_EQ(line["sources"]["audio_start"], "the audio (a zeroed header)");
  EXPECT_TRUE(line["ranking"].is_array() && !line["ranking"].empty());
  EXPECT_EQ(Read("take.wav"), ZeroedHeader());
  EXPECT_FALSE(Has("take.wav.rebuild-undo"));
}

TEST_F(RebuildCli, OutputWritesANewFileAndLeavesTheOriginal) {
  Put("take.wav", ZeroedHeader());
  const fixtures::Outcome run = Run({"rebuild", "--rate", "16000", "--output", "new.wav", "take.wav"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.substr(0, run.out.find('\n')), "rebuilt a new file: new.wav");
  EXPECT_EQ(Read("new.wav"), kHealthy);
  EXPECT_EQ(Read("take.wav"), ZeroedHeader());
  EXPECT_FALSE(Has("take.wav.rebuild-undo"));
}

// Each refusal: exit 2, one line that says why and what to give, nothing written.
TEST_F(RebuildCli, RefusalsWriteNothing) {
  Put("take.wav", ZeroedHeader());
  Put("notes.wav", Bytes(4000, 'x'));
  struct Case {
    std::vector<std::string> args;
    std::string words;
  } cases[] = {
      {{"rebuild", "take.wav"}, "no sample rate: the audio cannot tell it (it reads best as s16, 2 channels); give "
                                "--rate HZ, or --like a recording from the same recorder"},
      {{"rebuild", "--like", "notes.wav", "take.wav"}, "notes.wav"},
      {{"rebuild", "--like", "gone.wav", "take.wav"}, "gone.wav"},
      {{"rebuild", "--rate", "8000", "notes.wav"}, "do not read as audio"},
      {{"rebuild", "--undo", "take.wav"}, "nothing to undo"},
  };
  for (const Case& c : cases) {
    const fixtures::Outcome run = Run(c.args);
    EXPECT_EQ(run.status, 2) << c.words;
    EXPECT_NE(run.err.find(c.words), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(Read("take.wav"), ZeroedHeader());
    EXPECT_FALSE(Has("take.wav.rebuild-undo"));
  }
}

TEST_F(RebuildCli, CommandLinesThatCannotBeRun) {
  struct Case {
    std::vector<std::string> args;
    const char* words;
  } cases[] = {
      {{"rebuild", "--format", "s12:48000:2", "a.wav"}, "--format wants ENC:RATE:CHANNELS"},
      {{"rebuild", "--rate", "0", "a.wav"}, "--rate wants a sample rate"},
      {{"rebuild", "--rate", "fast", "a.wav"}, "--rate wants a whole number"},
      {{"rebuild", "--output", "n.wav", "a.wav", "b.wav"}, "--output names one new file"},
      {{"rebuild", "--undo", "--rate", "8000", "a.wav"}, "--undo takes no other option"},
      {{"rebuild", "--format", "s16:8000:1", "--rate", "8000", "a.wav"}, "leave out --rate"},
  };
  for (const Case& c : cases) {
    const fixtures::Outcome run = Run(c.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(c.words), std::string::npos) << run.err;
  }
}

TEST_F(RebuildCli, CheckPointsAtARebuildOnlyForAudioWithoutAHeader) {
  Put("take.wav", ZeroedHeader());
  Put("notes.wav", Bytes(4000, 'x'));
  const fixtures::Outcome run = Run({"check", "take.wav", "notes.wav"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err,
            "wavheader: take.wav: Fichier non-RIFF. Processus annulé. Hint: its bytes look like audio: wavheader "
            "rebuild --like REF.wav take.wav may rebuild its header from a recording of the same recorder\n"
            "wavheader: notes.wav: Fichier non-RIFF. Processus annulé.\n");
}

}  // namespace
