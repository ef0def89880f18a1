// The audio detector on real sound (speech, Debian's sound files, music and effects from sox and
// ffmpeg) in every encoding and channel count, behind each damage a lost header leaves; and on
// what is no sound: noise, text, zeros, a few bytes.

#include "rebuild/audio_detector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>
#include <chrono>
#include <cstdint>
#include <iostream>
#include <random>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "rebuild/sample_decoding.h"
#include "support/memory_source.h"

#if !defined(_WIN32)
#include "rebuild/audio_material.h"
#endif

namespace rebuild {
namespace {

using fixtures::Bytes;

// A file of some bytes in front of a recording's samples, without copying the samples.
class PrefixedSource final : public chunkio::ByteSource {
 public:
  PrefixedSource(const Bytes& prefix, std::span<const std::uint8_t> samples) : prefix_(prefix), samples_(samples) {}
  std::uint64_t Size() const override { return prefix_.size() + samples_.size(); }
  std::size_t ReadAt(std::uint64_t position, std::span<std::uint8_t> buffer) const override {
    std::size_t done = 0;
    while (done < buffer.size() && position + done < Size()) {
      const std::uint64_t at = position + done;
      buffer[done++] = at < prefix_.size() ? prefix_[at] : samples_[at - prefix_.size()];
    }
    return done;
  }

 private:
  const Bytes& prefix_;
  std::span<const std::uint8_t> samples_;
};

std::string Describe(const FrameLayout& layout) {
  return std::string(InfoOf(layout.encoding).name) + "x" + std::to_string(layout.channels);
}

std::string Describe(const Detection& detection) {
  std::ostringstream out;
  for (std::size_t i = 0; i < detection.ranking.size() && i < 3; ++i) {
    const Reading& reading = detection.ranking[i];
    out << (i ? ", " : "") << Describe(reading.layout) << "@" << reading.shift << " (" << reading.score << ")";
  }
  out << "; start " << detection.audio_start << ", zeros " << detection.leading_zeros
      << (detection.sure ? ", sure" : ", unsure") << (detection.looks_like_audio ? "" : ", no audio");
  return out.str();
}

enum class Damage { kNone, kZeroedHeader, kHeaderRemains, kRandomSectors };
constexpr Damage kDamages[] = {Damage::kNone, Damage::kZeroedHeader, Damage::kHeaderRemains, Damage::kRandomSectors};
const char* NameOf(Damage damage) {
  switch (damage) {
    case Damage::kNone: return "raw";
    case Damage::kZeroedHeader: return "44 zero bytes";
    case Damage::kHeaderRemains: return "header remains";
    case Damage::kRandomSectors: return "8 KiB random";
  }
  return "";
}

std::uint16_t FormatTag(Encoding encoding) { return InfoOf(encoding).format_tag; }

// A 44-byte header of the recording whose "RIFF" was overwritten with zero bytes: its text and
// small numbers are no audio.
Bytes HeaderRemains(const FrameLayout& layout, std::uint32_t data_bytes) {
  Bytes out(4, 0);
  fixtures::PutLe32(out, data_bytes + 36);
  fixtures::PutText(out, "WAVEfmt ");
  fixtures::PutLe32(out, 16);
  const auto bits = static_cast<std::uint16_t>(BytesPerSample(layout.encoding) * 8);
  fixtures::PutLe16(out, FormatTag(layout.encoding));
  fixtures::PutLe16(out, layout.channels);
  fixtures::PutLe32(out, 44100);
  fixtures::PutLe32(out, 44100 * layout.FrameBytes());
  fixtures::PutLe16(out, static_cast<std::uint16_t>(layout.FrameBytes()));
  fixtures::PutLe16(out, bits);
  fixtures::PutText(out, "data");
  fixtures::PutLe32(out, data_bytes);
  return out;
}

Bytes RandomBytes(std::size_t count, std::uint32_t seed) {
  std::mt19937 generator(seed);
  Bytes out(count);
  for (std::uint8_t& byte : out) byte = static_cast<std::uint8_t>(generator());
  return out;
}

Bytes PrefixFor(Damage damage, const FrameLayout& layout, std::size_t samples_bytes, std::uint32_t seed) {
  switch (damage) {
    case Damage::kNone: return {};
    case Damage::kZeroedHeader: return Bytes(44, 0);
    case Damage::kHeaderRemains: return HeaderRemains(layout, static_cast<std::uint32_t>(samples_bytes));
    case Damage::kRandomSectors: return RandomBytes(8192, seed);
  }
  return {};
}

// What the detector should answer for a recording behind a damage, and how its answer fared.
struct Verdict {
  bool hit = false;
  bool alignment_told = true;  // false: only zero bytes in front, and the first sample that is
                               // not zero is not the frame's first channel: no byte tells the frames
  std::string why;
};

Verdict Judge(const Detection& detection, const FrameLayout& truth, std::uint64_t audio_at,
              std::span<const std::uint8_t> samples, Damage damage) {
  Verdict verdict;
  if (detection.ranking.empty()) return {false, true, "no ranking"};
  const Reading& top = detection.ranking.front();
  const std::uint32_t frame = truth.FrameBytes();
  std::uint64_t first = audio_at, last = audio_at + 4 * frame;  // the start found may err a few frames late
  if (damage == Damage::kNone || damage == Damage::kZeroedHeader) {
    // Behind zero bytes alone the audio starts at the sample that holds the first byte that
    // is not zero, taken for a frame's first channel.
    const auto nonzero = std::find_if(samples.begin(), samples.end(), [](std::uint8_t b) { return b != 0; });
    const auto sample = static_cast<std::uint64_t>(nonzero - samples.begin()) / BytesPerSample(truth.encoding);
    verdict.alignment_told = sample % truth.channels == 0;
    first = last = audio_at + sample * BytesPerSample(truth.encoding);
  }
  if (!(top.layout == truth)) verdict.why = "layout";
  else if (verdict.alignment_told && top.shift != audio_at % frame) verdict.why = "alignment";
  else if (detection.audio_start < first || detection.audio_start > last) verdict.why = "start";
  else if (!detection.looks_like_audio) verdict.why = "not audio";
  verdict.hit = verdict.why.empty();
  return verdict;
}

// Sound made here, for the tests that run wherever the tools do not (under Wine too): per
// channel a few partials of its own at a slowly swelling loudness over a low rumble of filtered
// noise from a real generator, so that no two channels are alike.
std::vector<std::vector<double>> Synth(std::uint16_t channels, std::size_t frames, std::uint32_t rate = 16000) {
  std::mt19937 generator(channels * 7919u + static_cast<std::uint32_t>(frames));
  std::normal_distribution<double> noise(0, 0.05);
  std::vector<std::vector<double>> out(channels, std::vector<double>(frames));
  for (std::uint16_t c = 0; c < channels; ++c) {
    double rumble = 0;
    for (std::size_t i = 0; i < frames; ++i) {
      const double t = static_cast<double>(i) / rate;
      rumble = 0.95 * rumble + noise(generator);
      const double swell = 0.6 + 0.4 * std::sin(2 * std::numbers::pi * (0.7 + 0.3 * c) * t);
      double tone = 0;
      for (int k = 1; k <= 3; ++k) tone += std::sin(2 * std::numbers::pi * (180.0 + 55.0 * c) * k * t + c) / k;
      out[c][i] = 0.25 * swell * tone + 0.1 * rumble;
    }
  }
  return out;
}

// The synthetic sound's frames in one of the linear encodings, little-endian.
Bytes Encode(const std::vector<std::vector<double>>& sound, Encoding encoding) {
  Bytes out;
  for (std::size_t i = 0; i < sound.front().size(); ++i) {
    for (const std::vector<double>& channel : sound) {
      const double value = std::clamp(channel[i], -1.0, 1.0);
      const auto put = [&](std::uint64_t bits, int bytes) {
        for (int b = 0; b < bytes; ++b) out.push_back(static_cast<std::uint8_t>(bits >> (8 * b)));
      };
      switch (encoding) {
        case Encoding::kU8: put(static_cast<std::uint64_t>(std::lround(value * 127 + 128)), 1); break;
        case Encoding::kS16: put(static_cast<std::uint64_t>(std::lround(value * 32767)), 2); break;
        case Encoding::kS24: put(static_cast<std::uint64_t>(std::lround(value * 8388607)), 3); break;
        case Encoding::kS32: put(static_cast<std::uint64_t>(std::llround(value * 2147483647.0)), 4); break;
        case Encoding::kF32: put(std::bit_cast<std::uint32_t>(static_cast<float>(value)), 4); break;
        case Encoding::kF64: put(std::bit_cast<std::uint64_t>(value), 8); break;
        default: ADD_FAILURE() << "no encoder here for " << InfoOf(encoding).name;
      }
    }
  }
  return out;
}

Bytes Concat(Bytes front, const Bytes& back) {
  front.insert(front.end(), back.begin(), back.end());
  return front;
}

TEST(G711, DecodesTheLawsAnchorValues) {
  // ITU-T G.711's tables at their ends and at silence.
  EXPECT_EQ(MulawToLinear(0xFF), 0);
  EXPECT_EQ(MulawToLinear(0x7F), 0);
  EXPECT_EQ(MulawToLinear(0x80), 32124);
  EXPECT_EQ(MulawToLinear(0x00), -32124);
  EXPECT_EQ(MulawToLinear(0xF0), 120);
  EXPECT_EQ(AlawToLinear(0xD5), 8);
  EXPECT_EQ(AlawToLinear(0x55), -8);
  EXPECT_EQ(AlawToLinear(0xAA), 32256);
  EXPECT_EQ(AlawToLinear(0x2A), -32256);
  EXPECT_EQ(AlawToLinear(0xC5), 264);
}

// Foreign bytes in front of the audio, each run as a damaged file holds them: the start found is
// the audio's first frame or a few frames behind it, never in the foreign bytes, and the frames'
// alignment follows from it.
TEST(AudioDetector, FindsTheAudioBehindForeignRunsOfAnyLengthAndPlace) {
  const FrameLayout layout{Encoding::kS24, 2};
  const Bytes audio = Encode(Synth(2, 48000), layout.encoding);
  struct Case {
    const char* name;
    Bytes prefix;
  } cases[] = {
      {"three random sectors", RandomBytes(1536, 1)},
      {"1000 random bytes, no sector", RandomBytes(1000, 2)},
      {"random bytes past one look's reach", RandomBytes(300 * 1024, 3)},
      {"a zeroed sector, then a random one", Concat(Bytes(512, 0), RandomBytes(512, 4))},
      {"a header's remains", HeaderRemains(layout, static_cast<std::uint32_t>(audio.size()))},
  };
  for (const Case& c : cases) {
    const fixtures::MemorySource file(Concat(c.prefix, audio));
    const Detection detection = DetectAudio(file);
    ASSERT_FALSE(detection.ranking.empty()) << c.name;
    EXPECT_EQ(detection.ranking.front().layout, layout) << c.name << ": " << Describe(detection);
    EXPECT_EQ(detection.ranking.front().shift, c.prefix.size() % layout.FrameBytes()) << c.name;
    EXPECT_GE(detection.audio_start, c.prefix.size()) << c.name;
    EXPECT_LE(detection.audio_start, c.prefix.size() + 4 * layout.FrameBytes()) << c.name;
  }
}

TEST(AudioDetector, AKnownLayoutIsOnlyAlignedAndStarted) {
  // Five channels: no count the detector weighs on its own.
  const FrameLayout layout{Encoding::kS16, 5};
  const Bytes prefix = RandomBytes(4096, 5);
  const fixtures::MemorySource file(Concat(prefix, Encode(Synth(5, 16000), layout.encoding)));
  const Detection detection = DetectAudio(file, 0, layout);
  ASSERT_FALSE(detection.ranking.empty());
  for (const Reading& reading : detection.ranking) EXPECT_EQ(reading.layout, layout);
  EXPECT_EQ(detection.ranking.front().shift, 4096 % layout.FrameBytes());
  EXPECT_EQ(detection.audio_start, 4096u);
  EXPECT_TRUE(detection.looks_like_audio);
  EXPECT_FALSE(DetectAudio(file, 0, FrameLayout{Encoding::kS16, 0}).looks_like_audio);
}

Bytes WhiteNoise(std::size_t samples) {
  std::mt19937 generator(11);
  std::normal_distribution<double> noise(0, 0.2);
  std::vector<std::vector<double>> sound(1, std::vector<double>(samples));
  for (double& value : sound[0]) value = noise(generator);
  return Encode(sound, Encoding::kS16);
}

Bytes Text(std::size_t bytes) {
  const std::string sentence = "Dictation of the third of March for the Martin office, the client called back. ";
  Bytes out;
  while (out.size() < bytes) out.insert(out.end(), sentence.begin(), sentence.end());
  return out;
}

TEST(AudioDetector, WhatIsNoSoundDoesNotLookLikeAudio) {
  struct Case {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"random bytes", RandomBytes(200 * 1024, 6)},
      {"white noise", WhiteNoise(100000)},
      {"text", Text(100 * 1024)},
      {"zero bytes only", Bytes(1 << 20, 0)},
      {"a few bytes of sound", Bytes(Encode(Synth(1, 60), Encoding::kS16))},
      {"nothing", {}},
  };
  for (const Case& c : cases) {
    const fixtures::MemorySource file(c.bytes);
    const Detection detection = DetectAudio(file);
    EXPECT_FALSE(detection.looks_like_audio) << c.name << ": " << Describe(detection);
    EXPECT_FALSE(detection.sure) << c.name;
  }
  const fixtures::MemorySource zeros(Bytes(1 << 20, 0));
  EXPECT_EQ(DetectAudio(zeros).leading_zeros, 1u << 20);
  EXPECT_FALSE(DetectAudio(zeros, 2u << 20).looks_like_audio);  // `from` past the end
}

TEST(AudioDetector, AFewFramesOfSoundAreNeverSure) {
  for (const std::size_t frames : {200u, 512u}) {  // 800 bytes and 2 KiB
    const fixtures::MemorySource file(Encode(Synth(frames < 500 ? 1 : 2, frames), Encoding::kS16));
    const Detection detection = DetectAudio(file);
    EXPECT_FALSE(detection.sure) << frames << " frames: " << Describe(detection);
  }
  const fixtures::MemorySource longer(Encode(Synth(2, 16000), Encoding::kS16));
  EXPECT_TRUE(DetectAudio(longer).sure) << Describe(DetectAudio(longer));
}

// A file of any size made up as it is read: 16-bit stereo synthetic sound everywhere, or only in
// 1 MiB stretches every 256 MiB with holes between (as a sparse file's), counting what is read.
class MadeUpFile final : public chunkio::ByteSource {
 public:
  MadeUpFile(std::uint64_t size, bool sparse) : size_(size), sparse_(sparse) {}
  std::uint64_t Size() const override { return size_; }
  std::size_t ReadAt(std::uint64_t position, std::span<std::uint8_t> buffer) const override {
    std::size_t done = 0;
    for (; done < buffer.size() && position + done < size_; ++done) buffer[done] = ByteAt(position + done);
    bytes_read += done;
    return done;
  }
  std::uint64_t NextDataAt(std::uint64_t position) const override {
    if (!sparse_ || InData(position)) return position;
    return (position / kStride + 1) * kStride;
  }
  mutable std::uint64_t bytes_read = 0;

 private:
  static constexpr std::uint64_t kStride = 256u << 20, kStretch = 1u << 20;
  bool InData(std::uint64_t position) const { return position % kStride < kStretch; }
  std::uint8_t ByteAt(std::uint64_t position) const {
    if (sparse_ && !InData(position)) return 0;
    const std::uint64_t frame = position / 4;
    const double t = static_cast<double>(frame) / 16000;
    const double channel = static_cast<double>(position / 2 % 2);
    const double value = 0.3 * std::sin(2 * std::numbers::pi * (220 + 110 * channel) * t) +
                         0.1 * std::sin(2 * std::numbers::pi * (3 + channel) * t) * std::sin(2 * std::numbers::pi * 990 * t);
    const auto sample = static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(value * 32767)));
    return static_cast<std::uint8_t>(position % 2 ? sample >> 8 : sample);
  }
  std::uint64_t size_;
  bool sparse_;
};

TEST(AudioDetector, ReadsAsMuchOfA3GiBFileAsOfA3MiBOne) {
  const std::uint64_t MiB = 1 << 20;
  for (const bool sparse : {false, true}) {
    const MadeUpFile small(3 * MiB, sparse), large(3072 * MiB, sparse);
    const Detection a = DetectAudio(small), b = DetectAudio(large);
    EXPECT_EQ(a.ranking.front().layout, (FrameLayout{Encoding::kS16, 2})) << Describe(a);
    EXPECT_EQ(b.ranking.front().layout, (FrameLayout{Encoding::kS16, 2})) << Describe(b);
    EXPECT_LE(large.bytes_read, small.bytes_read * 3 / 2) << (sparse ? "sparse" : "dense");
    EXPECT_LE(small.bytes_read, 512 * 1024u) << (sparse ? "sparse" : "dense");
    EXPECT_LE(large.bytes_read, 512 * 1024u) << (sparse ? "sparse" : "dense");
  }
  // A hole in front of the audio is counted as zero bytes without being read.
  MadeUpFile holes(3072 * MiB, true);
  EXPECT_EQ(DetectAudio(holes, MiB).leading_zeros, 255 * MiB);
  EXPECT_LE(holes.bytes_read, 512 * 1024u);
}

#if !defined(_WIN32)

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

TEST(G711, DecodesEveryCodeAsSoxDoes) {
  const fixtures::SoundTools tools;
  if (tools.sox.find("NOTFOUND") != std::string::npos || tools.sox.empty()) GTEST_SKIP() << "no sox";
  const fixtures::TempDir folder;
  Bytes codes(256);
  for (int code = 0; code < 256; ++code) codes[static_cast<std::size_t>(code)] = static_cast<std::uint8_t>(code);
  const std::string in = folder.Write("codes.raw", codes), out = (folder.path() / "linear.raw").string();
  for (const auto& [law, decode] : {std::pair<const char*, std::int16_t (*)(std::uint8_t)>{"mu-law", MulawToLinear},
                                    {"a-law", AlawToLinear}}) {
    ASSERT_EQ(fixtures::RunCommand(tools.sox + " -t raw -e " + law + " -b 8 -r 8000 -c 1 '" + in +
                                   "' -t raw -e signed-integer -b 16 -L '" + out + "'"), "");
    const Bytes linear = fixtures::ReadFile(out);
    ASSERT_EQ(linear.size(), 512u) << law;
    for (std::size_t code = 0; code < 256; ++code) {
      const auto expected = static_cast<std::int16_t>(linear[2 * code] | linear[2 * code + 1] << 8);
      EXPECT_EQ(decode(static_cast<std::uint8_t>(code)), expected) << law << " code " << code;
    }
  }
}

TEST(AudioDetector, RanksTheRightReadingOfRealSoundInEveryEncodingAndChannelCount) {
  const fixtures::SoundTools tools;
  if (const std::string missing = tools.Missing(); !missing.empty()) GTEST_SKIP() << "missing:" << missing;
  fixtures::SoundMaterial material(tools);
  ASSERT_EQ(material.MakeSources(), "");
  std::size_t cases = 0, hits = 0, untold = 0, sure_hits = 0, sure_misses = 0;
  std::vector<std::string> misses;
  std::chrono::steady_clock::duration spent{};
  // Under the sanitizers a detection is some twenty times slower: every seventh recording is
  // made and weighed there, for the memory faults, not for the rate.
  const std::string error = material.ForEachRecording([&](const fixtures::Recording& recording) {
    const FrameLayout truth{recording.encoding, recording.channels};
    for (const Damage damage : kDamages) {
      const Bytes prefix = PrefixFor(damage, truth, recording.raw.size(), static_cast<std::uint32_t>(cases));
      const PrefixedSource file(prefix, recording.raw);
      const auto began = std::chrono::steady_clock::now();
      const Detection detection = DetectAudio(file);
      spent += std::chrono::steady_clock::now() - began;
      const Verdict verdict = Judge(detection, truth, prefix.size(), recording.raw, damage);
      ++cases;
      hits += verdict.hit;
      untold += !verdict.alignment_told;
      (verdict.hit ? sure_hits : sure_misses) += detection.sure;
      if (!verdict.hit)
        misses.push_back(recording.name + " " + Describe(truth) + ", " + NameOf(damage) + ": " + verdict.why +
                         " -> " + Describe(detection));
    }
  }, kSanitized ? 7 : 1);
  ASSERT_EQ(error, "");
  const double rate = 100.0 * static_cast<double>(hits) / static_cast<double>(cases);
  std::cout << "hit rate " << rate << " % (" << hits << " of " << cases << "; alignment behind zero bytes alone "
            << "not told by the bytes in " << untold << "); sure on " << sure_hits << " hits and " << sure_misses
            << " misses; detection " << std::chrono::duration<double>(spent).count() << " s\n";
  for (const std::string& miss : misses) std::cout << "  miss: " << miss << "\n";
  if (!kSanitized) {
    EXPECT_GE(rate, 98.0);
  }
}

#endif

}  // namespace
}  // namespace rebuild
