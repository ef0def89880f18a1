#include "rebuild/rebuild_plan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

#include "support/memory_source.h"
#include "support/riff_builder.h"
#include "support/temp_dir.h"

namespace rebuild {
namespace {

using fixtures::Bytes;

// Two seconds of a chord, s16 stereo at 16 kHz: plainly sound to the detector.
Bytes Chord(std::size_t frames = 32000) {
  Bytes out;
  for (std::size_t i = 0; i < frames; ++i) {
    for (const double hz : {440.0, 554.0}) {
      const auto sample = static_cast<std::int16_t>(8000 * std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / 16000));
      fixtures::PutLe16(out, static_cast<std::uint16_t>(sample));
    }
  }
  return out;
}

// A chord as u8 on four channels, with no header: the detector's reading alone would say so.
Bytes EightBitQuad() {
  Bytes out;
  for (int i = 0; i < 16000; ++i) {
    for (const double hz : {220.0, 330.0, 440.0, 550.0})
      out.push_back(static_cast<std::uint8_t>(128 + 90 * std::sin(2 * std::numbers::pi * hz * i / 8000)));
  }
  return out;
}

Bytes HealthyTake(std::uint32_t rate = 16000) {
  return fixtures::Riff().Chunk("fmt ", fixtures::PcmFormat(rate, 2, 16)).Chunk("data", Chord()).Build();
}

Bytes Zeroed(Bytes file, std::size_t count) {
  std::fill_n(file.begin(), count, 0);
  return file;
}

// The file stands alone in a folder of its own, unless the request names one with siblings.
PlanOutcome Plan_(const Bytes& file, RebuildRequest request = {}) {
  const fixtures::TempDir alone;
  if (request.path.empty()) request.path = (alone.path() / "take.wav").string();
  return PlanRebuild(request, fixtures::MemorySource(file));
}

TEST(RebuildPlan, EachSourceAnswersWhenTheEarlierOnesAreSilent) {
  fixtures::TempDir dir;
  const std::string reference = dir.Write("ref.wav", HealthyTake());
  const Bytes zeroed = Zeroed(HealthyTake(), 44);
  Bytes overwritten = HealthyTake();
  std::copy_n("\x13\x37\xC0\xDE", 4, overwritten.begin());
  struct Case {
    const char* name;
    Bytes file;
    RebuildRequest request;
    const char* rate_source;
    std::uint64_t start;
  } cases[] = {
      {"format", zeroed, {"", StreamFormat{Encoding::kS16, 16000, 2}, {}, {}, {}}, "--format", 44},
      {"rate", zeroed, {"", {}, 22050, {}, {}}, "--rate", 44},
      {"offset", zeroed, {"", StreamFormat{Encoding::kS16, 16000, 2}, {}, 48, {}}, "--format", 48},
      {"like", zeroed, {"", {}, {}, {}, reference}, "--like", 44},
      {"own fmt", overwritten, {"", {}, {}, {}, {}}, "the file's own fmt chunk", 44},
  };
  for (const Case& c : cases) {
    const PlanOutcome outcome = Plan_(c.file, c.request);
    ASSERT_TRUE(outcome.plan) << c.name << ": " << outcome.refusal;
    EXPECT_EQ(outcome.plan->rate.source.substr(0, std::string(c.rate_source).size()), c.rate_source) << c.name;
    EXPECT_EQ(outcome.plan->audio_start, c.start) << c.name;
    EXPECT_EQ(outcome.plan->data_size, c.file.size() - c.start) << c.name;
    EXPECT_EQ(outcome.plan->format.channels, 2) << c.name;
    EXPECT_EQ(outcome.plan->format.encoding, Encoding::kS16) << c.name;
  }
}

TEST(RebuildPlan, AnEarlierSourceOverrulesALaterOneAndSaysSo) {
  const Bytes overwritten = [] {
    Bytes file = HealthyTake(16000);
    std::copy_n("\x13\x37\xC0\xDE", 4, file.begin());
    return file;
  }();
  const PlanOutcome outcome = Plan_(overwritten, {"", {}, 48000, {}, {}});
  ASSERT_TRUE(outcome.plan) << outcome.refusal;
  EXPECT_EQ(outcome.plan->format.rate, 48000u);
  ASSERT_EQ(outcome.plan->notes.size(), 1u) << ::testing::PrintToString(outcome.plan->notes);
  EXPECT_EQ(outcome.plan->notes[0], "the file's own fmt chunk says the rate is 16000 Hz; --rate wins");
  // The record written is the stream's own, not the surviving one with its other rate.
  EXPECT_EQ(ReadFormatRecord(outcome.plan->record)->rate, 48000u);
}

TEST(RebuildPlan, TheSiblingsAnswerWhenTheyAllAgree) {
  fixtures::TempDir dir;
  dir.Write("a.wav", HealthyTake(16000));
  dir.Write("b.WAV", HealthyTake(16000));
  const Bytes zeroed = Zeroed(HealthyTake(16000), 44);
  const std::string take = dir.Write("c.wav", zeroed);
  const PlanOutcome agreed = Plan_(zeroed, {take, {}, {}, {}, {}});
  ASSERT_TRUE(agreed.plan) << agreed.refusal;
  EXPECT_EQ(agreed.plan->rate.source, "2 sibling files (all agree)");

  dir.Write("d.wav", HealthyTake(44100));
  const PlanOutcome split = Plan_(zeroed, {take, {}, {}, {}, {}});
  EXPECT_FALSE(split.plan);
  EXPECT_NE(split.refusal.find("no sample rate"), std::string::npos) << split.refusal;
}

Bytes Noise(std::size_t count, unsigned seed) {
  Bytes out(count);
  std::mt19937 generator(seed);
  for (std::uint8_t& byte : out) byte = static_cast<std::uint8_t>(generator());
  return out;
}

Bytes Joined(Bytes first, const Bytes& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

Bytes Overwritten(Bytes file, const Bytes& start) {
  std::copy(start.begin(), start.end(), file.begin());
  return file;
}

// Two seconds of a tone, s32 mono at 16 kHz.
Bytes Tone32() {
  Bytes out;
  for (std::size_t i = 0; i < 32000; ++i)
    fixtures::PutLe32(out, static_cast<std::uint32_t>(static_cast<std::int32_t>(
                               4e8 * std::sin(2 * std::numbers::pi * 330.0 * static_cast<double>(i) / 16000))));
  return out;
}

// The file's own bytes say where its audio starts; a reference's or the siblings' header may be
// of another length (a title of each take's own), and raw audio has none. The chord's first
// frame is silent: raw audio starts with 4 zero bytes.
TEST(RebuildPlan, TheAudioStartsWhereTheFileSays) {
  fixtures::TempDir dir;
  const std::string reference = dir.Write("ref.wav", HealthyTake());
  const std::string long_reference = dir.Write(
      "long.wav", fixtures::Riff().Chunk("fmt ", fixtures::PcmFormat(16000, 2, 16))
                      .List("INFO", {{"INAM", std::string(150, 'x')}}).Chunk("data", Chord()).Build());
  const Bytes titled = fixtures::Riff().Chunk("fmt ", fixtures::PcmFormat(16000, 2, 16))
                           .List("INFO", {{"INAM", "Take 12, the last one of the day"}}).Chunk("data", Chord()).Build();
  const Bytes noisy_start = fixtures::Riff().Chunk("fmt ", fixtures::PcmFormat(16000, 2, 16))
                                .Chunk("data", Joined(Noise(4096, 3), Chord())).Build();
  const StreamFormat chord{Encoding::kS16, 16000, 2};
  struct Case {
    const char* name;
    Bytes file;
    RebuildRequest request;
    std::uint64_t start;
  } cases[] = {
      {"own data header behind a longer header than the reference's", Overwritten(titled, {1, 2, 3, 4}),
       {"", {}, {}, {}, reference}, titled.size() - Chord().size()},
      // A pluck starts as a burst of noise: behind a data header that survived, it is audio.
      {"own data header in front of noise", Overwritten(noisy_start, {1, 2, 3, 4}), {"", chord, {}, {}, {}}, 44},
      {"raw audio, a reference", Chord(), {"", {}, {}, {}, reference}, 0},
      {"raw audio, --format", Chord(), {"", chord, {}, {}, {}}, 0},
      {"raw audio behind fewer zero bytes than the reference's header", Joined(Bytes(100, 0), Chord()),
       {"", {}, {}, {}, long_reference}, 0},
  };
  for (const Case& c : cases) {
    const PlanOutcome outcome = Plan_(c.file, c.request);
    ASSERT_TRUE(outcome.plan) << c.name << ": " << outcome.refusal;
    EXPECT_EQ(outcome.plan->audio_start, c.start) << c.name;
    EXPECT_EQ(outcome.plan->data_size, c.file.size() - c.start) << c.name;
  }
}

// Behind random bytes over the start, the frames start where the reference's place them within
// a frame, but at the byte within a sample where the sound does: a reference whose header is 2
// bytes longer must not split the samples of a 32-bit recording.
TEST(RebuildPlan, BehindForeignBytesTheSamplesStartWhereTheSoundDoes) {
  fixtures::TempDir dir;
  const std::string reference = dir.Write(
      "ref.wav", fixtures::Riff().Chunk("fmt ", fixtures::PcmFormat(16000, 1, 32)).Chunk("JUNK", Bytes(2, 0))
                     .Chunk("data", Tone32()).Build());
  const Bytes take = fixtures::Riff().Chunk("fmt ", fixtures::PcmFormat(16000, 1, 32)).Chunk("data", Tone32()).Build();
  const PlanOutcome outcome = Plan_(Overwritten(take, Noise(8192, 5)), {"", {}, {}, {}, reference});
  ASSERT_TRUE(outcome.plan) << outcome.refusal;
  EXPECT_EQ((outcome.plan->audio_start - 44) % 4, 0u) << outcome.plan->audio_start;
  EXPECT_GE(outcome.plan->audio_start, 8192u - 4);
  EXPECT_LE(outcome.plan->audio_start, 8192u + 1024);
}

TEST(RebuildPlan, Refusals) {
  fixtures::TempDir dir;
  const std::string text = dir.Write("notes.txt", Bytes(5000, 'a'));
  const std::string compressed = dir.Write(
      "mp3.wav", fixtures::Riff().Chunk("fmt ", Bytes{0x55, 0, 2, 0, 0x80, 0x3E, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0})
                     .Chunk("data", Bytes(100, 1)).Build());
  Bytes mp3 = fixtures::Riff().Chunk("fmt ", Bytes{0x55, 0, 2, 0, 0x80, 0x3E, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0})
                  .Chunk("data", Chord()).Build();
  std::fill_n(mp3.begin(), 4, 0);
  Bytes rifx = HealthyTake();
  std::copy_n("RIFX", 4, rifx.begin());
  Bytes random(40000);
  std::mt19937 generator(7);
  for (std::uint8_t& byte : random) byte = static_cast<std::uint8_t>(generator());
  struct Case {
    const char* name;
    Bytes file;
    RebuildRequest request;
    const char* words;
  } cases[] = {
      {"no rate", Zeroed(HealthyTake(), 44), {}, "no sample rate"},
      {"wave file", HealthyTake(), {}, "use wavheader fix"},
      {"big-endian", rifx, {}, "big-endian"},
      {"compressed samples", mp3, {"", {}, 16000, {}, {}}, "format tag 0x0055"},
      {"no wave reference", Zeroed(HealthyTake(), 44), {"", {}, {}, {}, text}, "not a wave file"},
      {"compressed reference", Zeroed(HealthyTake(), 44), {"", {}, {}, {}, compressed}, "give --format"},
      {"noise", random, {"", {}, 8000, {}, {}}, "do not read as audio"},
      {"8-bit, many channels", EightBitQuad(), {"", {}, 8000, {}, {}}, "not sure (u8 4ch"},
      {"offset past the end", Zeroed(HealthyTake(), 44), {"", StreamFormat{Encoding::kS16, 16000, 2}, {}, 1u << 30, {}},
       "no audio behind"},
  };
  for (const Case& c : cases) {
    const PlanOutcome outcome = Plan_(c.file, c.request);
    EXPECT_FALSE(outcome.plan) << c.name;
    EXPECT_NE(outcome.refusal.find(c.words), std::string::npos) << c.name << ": " << outcome.refusal;
  }
}

}  // namespace
}  // namespace rebuild
