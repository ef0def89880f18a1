// Real wave files from sox, damaged the ways a recorder cut off mid-recording leaves them, then
// repaired by the correction: sox must count every original sample again, and the file must be
// the undamaged original byte for byte.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "chunkio/fourcc.h"
#include "header/correction.h"
#include "header/header_view.h"
#include "support/riff_builder.h"
#include "support/temp_dir.h"

namespace {

using fixtures::Bytes;

struct Recording {
  const char* name;
  const char* sox_format;  // sox's output options
  const char* length;      // synth length: seconds, or samples with an "s"
  bool info_list;          // a recorder's INFO list appended behind the audio
};
void PrintTo(const Recording& value, std::ostream* out) { *out << value.name; }

// Plain PCM as dictation machines write it; 8-bit with an odd byte count (sox adds a pad byte);
// float and 24-bit six-channel, where sox writes a "fact" chunk before the data and an extended
// format record; an INFO list behind the audio.
const Recording kRecordings[] = {
    {"pcm8k_mono16", "-r 8000 -c 1 -b 16 -e signed-integer", "0.5", false},
    {"pcm16k_mono16_info", "-r 16000 -c 1 -b 16 -e signed-integer", "0.3", true},
    {"pcm22k_stereo16_info", "-r 22050 -c 2 -b 16 -e signed-integer", "0.2", true},
    {"pcm11k_mono8_odd", "-r 11025 -c 1 -b 8 -e unsigned-integer", "1001s", false},
    {"pcm11k_mono8_odd_info", "-r 11025 -c 1 -b 8 -e unsigned-integer", "999s", true},
    {"float48k_stereo32", "-r 48000 -c 2 -b 32 -e floating-point", "0.1", false},
    {"pcm44k_6ch24_info", "-r 44100 -c 6 -b 24 -e signed-integer", "0.05", true},
};

std::string Shell(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return "popen failed";
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
  const int status = ::pclose(pipe);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "failed: " + command + "\n" + out;
  return out;
}

std::string SoxSamples(const std::string& path) {
  return Shell(std::string(SOXI_PROGRAM) + " -s '" + path + "' 2>&1");
}

// The offset of the "data" chunk's data, found the plain way: chunks from byte 12 on.
std::size_t DataOffset(const Bytes& file) {
  for (std::size_t at = 12; at + 8 <= file.size();) {
    const std::uint32_t size = fixtures::GetLe32(file, at + 4);
    if (fixtures::GetLe32(file, at) == chunkio::kData) return at + 8;
    at += 8 + size + size % 2;
  }
  return 0;
}

// sox's file for the recording, with its INFO list appended if asked.
Bytes SoxRecording(const fixtures::TempDir& folder, const Recording& recording) {
  const std::string path = (folder.path() / "sox.wav").string();
  const std::string made = Shell(std::string(SOX_PROGRAM) + " -V1 -n " + recording.sox_format + " '" +
                                 path + "' synth " + recording.length + " sine 300-3000 2>&1");
  EXPECT_EQ(made, "");
  Bytes bytes = fixtures::ReadFile(path);
  if (recording.info_list && bytes.size() > 12) {
    const Bytes list = fixtures::Riff()
                           .List("INFO", {{"INAM", "Dictee du 3 mars"}, {"IART", "Cabinet Martin"},
                                          {"ICMT", "Rendez-vous client, suite"}, {"ISFT", "Recorder 2.1"}})
                           .Build();
    bytes.insert(bytes.end(), list.begin() + 12, list.end());
    fixtures::SetLe32(bytes, 4, static_cast<std::uint32_t>(bytes.size() - 8));
  }
  return bytes;
}

class SoxRoundTrip : public ::testing::TestWithParam<Recording> {};

struct Damage {
  const char* name;
  // New RIFF and data sizes from the true ones.
  std::uint32_t (*riff)(std::uint32_t riff, std::uint32_t data);
  std::uint32_t (*data)(std::uint32_t riff, std::uint32_t data);
};

const Damage kDamages[] = {
    {"riff_size_0", [](auto, auto) { return 0u; }, [](auto, auto d) { return d; }},
    {"data_size_0", [](auto r, auto) { return r; }, [](auto, auto) { return 0u; }},
    {"both_0", [](auto, auto) { return 0u; }, [](auto, auto) { return 0u; }},
    // The sizes a recorder patched in an earlier flush, with 4 KiB of audio written since.
    {"both_stale", [](auto r, auto d) { return r - (d > 4096 ? 4096u : d / 2); },
     [](auto, auto d) { return d - (d > 4096 ? 4096u : d / 2); }},
    {"data_size_ffffffff", [](auto r, auto) { return r; }, [](auto, auto) { return 0xFFFFFFFFu; }},
};

TEST_P(SoxRoundTrip, RepairGivesBackEverySample) {
  const Recording& recording = GetParam();
  const fixtures::TempDir folder;
  const Bytes original = SoxRecording(folder, recording);
  const std::size_t data_offset = DataOffset(original);
  ASSERT_GT(data_offset, 0u) << "sox wrote no data chunk";
  const std::uint32_t riff_size = fixtures::GetLe32(original, 4);
  const std::uint32_t data_size = fixtures::GetLe32(original, data_offset - 4);
  const std::string original_path =
      folder.Write(std::string(recording.name) + ".original.wav", original);
  const std::string samples = SoxSamples(original_path);

  // An odd data chunk is followed by its pad byte, which is layout, not audio: a data size that
  // survived the damage stays as sox wrote it. One that was lost comes back with the pad byte,
  // where the file holds one: no repair can tell that byte from a sample.
  const bool odd = data_size % 2 == 1;
  const std::uint32_t pad_byte = odd && data_offset + data_size < original.size() ? 1 : 0;

  for (const Damage& damage : kDamages) {
    SCOPED_TRACE(damage.name);
    Bytes damaged = original;
    fixtures::SetLe32(damaged, 4, damage.riff(riff_size, data_size));
    fixtures::SetLe32(damaged, data_offset - 4, damage.data(riff_size, data_size));
    const std::string path =
        folder.Write(std::string(recording.name) + "." + damage.name + ".wav", damaged);

    header::MemoryView view(path);
    ASSERT_TRUE(header::CorrectFile(view)) << ::testing::PrintToString(view.Dialogs());
    const bool lost = damage.data(riff_size, data_size) != data_size;
    const std::uint32_t gained = lost ? pad_byte : 0;
    Bytes expected = original;
    fixtures::SetLe32(expected, data_offset - 4, data_size + gained);

    const Bytes repaired = fixtures::ReadFile(path);
    ASSERT_EQ(repaired.size(), original.size());
    EXPECT_TRUE(std::equal(repaired.begin() + static_cast<std::ptrdiff_t>(data_offset),
                           repaired.begin() + static_cast<std::ptrdiff_t>(data_offset + data_size),
                           original.begin() + static_cast<std::ptrdiff_t>(data_offset)))
        << "audio bytes changed";
    EXPECT_EQ(fixtures::GetLe32(repaired, 4), riff_size);
    EXPECT_EQ(fixtures::GetLe32(repaired, data_offset - 4), data_size + gained);
    EXPECT_TRUE(repaired == expected) << "bytes other than the two size fields changed";
    // Every original sample is still there, and at most the pad byte read as one more.
    EXPECT_EQ(std::stoll(SoxSamples(path)), std::stoll(samples) + gained);
  }
}

INSTANTIATE_TEST_SUITE_P(Recordings, SoxRoundTrip, ::testing::ValuesIn(kRecordings),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
