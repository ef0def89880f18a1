#pragma once
// Real sound for the audio detector's tests, made at run time in a scratch folder by real tools:
// speech from espeak-ng, recordings that Debian's sound packages install (alsa-utils' spoken
// channel names, sound-theme-freedesktop's alerts), and music and effects that sox and ffmpeg
// synthesize. Each source is 3 seconds of mono; recordings of 2 to 6 channels put distinct
// sources side by side, or one source again and again with small changes (channels nearly
// alike, as a stereo microphone gives) or none (a mono microphone recorded as stereo). ffmpeg
// writes each recording in every encoding (the last only in those of 8 and 16 bits).
//
// Linux only: the tools run as processes through the shell.

#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "rebuild/stream_format.h"
#include "support/temp_dir.h"

namespace fixtures {

struct SoundTools {
  std::string sox = SOX_PROGRAM;
  std::string ffmpeg = FFMPEG_PROGRAM;
  std::string espeak = ESPEAK_PROGRAM;
  // What is missing, for a skipped test to say; empty when all are there.
  std::string Missing() const {
    std::string missing;
    for (const std::string& tool : {sox, ffmpeg, espeak})
      if (tool.empty() || tool.find("NOTFOUND") != std::string::npos) missing += " " + tool;
    for (const char* file : {"/usr/share/sounds/alsa/Front_Center.wav",
                             "/usr/share/sounds/freedesktop/stereo/phone-incoming-call.oga"})
      if (!std::filesystem::exists(file)) missing += std::string(" ") + file;
    return missing;
  }
};

// Runs a shell command; "" when it succeeded, else the command and what it printed.
inline std::string RunCommand(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return "popen failed: " + command;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
  const int status = ::pclose(pipe);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return "";
  return "failed: " + command + "\n" + out;
}

struct SoundSource {
  const char* name;
  std::uint32_t rate;  // the rate its recordings are made at
};

// Every source, and the rate its recordings take: 8 kHz to 96 kHz.
inline const std::vector<SoundSource>& SoundSources() {
  static const std::vector<SoundSource> sources = {
      {"speech_en", 16000}, {"speech_fr", 8000},  {"alsa_voices", 48000}, {"phone_call", 44100},
      {"chimes", 22050},    {"chord", 44100},     {"plucks", 96000},      {"noise_bursts", 48000},
      {"beeps_brown", 96000}, {"sweep", 8000}};
  return sources;
}

struct Recording {
  std::string name;  // source, channels, rate, "alike" where the channels nearly are
  rebuild::Encoding encoding;
  std::uint16_t channels;
  std::vector<std::uint8_t> raw;  // the samples alone, from byte 0
};

class SoundMaterial {
 public:
  explicit SoundMaterial(SoundTools tools) : tools_(std::move(tools)) {}

  // Makes every source; "" when all went well.
  std::string MakeSources() {
    for (const SoundSource& source : SoundSources())
      if (std::string error = MakeSource(source.name); !error.empty()) return error;
    return "";
  }

  // Makes each recording in turn (every `every`th only), in every encoding, and hands each to
  // `use` (a recording is dropped before the next is made: all of them would take half a
  // gigabyte). "" when all went well.
  template <typename Use>
  std::string ForEachRecording(Use use, std::size_t every = 1) {
    const std::size_t count = SoundSources().size();
    std::size_t index = 0;
    const auto make = [&](std::size_t first, const std::vector<std::size_t>& sources, bool alike) {
      return index++ % every == 0 ? MakeRecording(first, sources, alike, use) : std::string();
    };
    for (std::size_t s = 0; s < count; ++s) {
      for (const std::uint16_t channels : {std::uint16_t{1}, std::uint16_t{2}, std::uint16_t{4}, std::uint16_t{6}}) {
        std::vector<std::size_t> distinct;
        for (std::uint16_t c = 0; c < channels; ++c) distinct.push_back((s + 3 * c) % count);
        if (std::string error = make(s, distinct, false); !error.empty()) return error;
      }
    }
    // Channels nearly alike: one source at slightly different gains and delays.
    for (const auto& [s, channels] : {std::pair<std::size_t, std::uint16_t>{0, 2}, {2, 2}, {6, 2}, {3, 4}, {5, 6}})
      if (std::string error = make(s, std::vector<std::size_t>(channels, s), true); !error.empty()) return error;
    // A mono microphone recorded as stereo, as dictation apps and phone recorders do: both
    // channels the same, the speech far oversampled. Its 16-bit samples' high bytes, read as
    // 8-bit channels, repeat as the sound does. In 8 and 16 bits only: wider samples of it are
    // still taken for 8-bit channels (their top bytes repeat as these high bytes do).
    for (const std::uint32_t rate : {48000u, 96000u})
      if (std::string error = index++ % every == 0 ? MakeTwins(0, rate, use) : ""; !error.empty()) return error;
    return "";
  }

 private:
  std::string Path(const std::string& name) const { return (folder_.path() / name).string(); }

  // A source as 3 s of 96 kHz mono float, peaks at -3 dBFS.
  std::string MakeSource(const std::string& name) {
    const std::string out = "'" + Path(name + ".wav") + "'";
    const std::string float_out = " -e floating-point -b 32 " + out;
    const std::string to_source = float_out + " remix - rate 96000 pad 0 3 trim 0 3 gain -n -3";
    const std::string synth = tools_.sox + " -V1 -n -r 96000" + float_out + " synth 3 ";
    const std::string speech = "'" + Path(name + "-speech.wav") + "'";
    const std::string sox = tools_.sox + " -V1 ";
    const std::string lavfi = tools_.ffmpeg + " -v error -y -f lavfi -i ";
    const std::string ffmpeg_out = " -ac 1 -ar 96000 -c:a pcm_f32le " + out;
    if (name == "speech_en")
      return Chain(tools_.espeak + " -v en-us -w " + speech +
                       " 'Please file this dictation under the March accounts, then call the client back before noon.'",
                   sox + speech + to_source);
    if (name == "speech_fr")
      return Chain(tools_.espeak + " -v fr -p 70 -s 140 -w " + speech +
                       " 'Bonjour, voici la dictée du trois mars pour le cabinet Martin, suite du rendez-vous.'",
                   sox + speech + to_source);
    if (name == "alsa_voices")
      return RunCommand(sox + "/usr/share/sounds/alsa/Front_Center.wav /usr/share/sounds/alsa/Rear_Left.wav" + to_source);
    if (name == "phone_call")
      return RunCommand(sox + "/usr/share/sounds/freedesktop/stereo/phone-incoming-call.oga" + to_source);
    if (name == "chimes") {
      const std::string d = "/usr/share/sounds/freedesktop/stereo/";
      return RunCommand(sox + d + "complete.oga " + d + "bell.oga " + d + "message.oga " + d + "dialog-warning.oga" +
                        to_source);
    }
    if (name == "chord")
      return RunCommand(synth + "sine 220 sine 277.18 sine 329.63 sine 440 remix - tremolo 5 40 fade 0.05 3 0.3 gain -n -3");
    if (name == "plucks")
      // The attack faded in: a synthetic string's first period is full-scale white noise, with
      // which no recording opens (the detector takes such a start for foreign bytes).
      return RunCommand(synth + "pluck A2 pluck E3 pluck C4 pluck G4 remix - fade q 0.02 gain -n -3");
    if (name == "noise_bursts")
      return RunCommand(synth + "pinknoise tremolo 3 100 lowpass 6000 gain -n -3");
    if (name == "beeps_brown")
      return RunCommand(lavfi + "'sine=frequency=660:beep_factor=4:sample_rate=96000:duration=3' -f lavfi -i "
                        "'anoisesrc=color=brown:amplitude=0.4:sample_rate=96000:duration=3:seed=7' "
                        "-filter_complex amix=inputs=2" + ffmpeg_out);
    if (name == "sweep")
      return RunCommand(lavfi + "'aevalsrc=0.6*sin(2*PI*(150*t+300*t*t))*(0.6+0.4*sin(2*PI*1.5*t)):s=96000:d=3'" +
                        ffmpeg_out);
    return "no such source: " + name;
  }

  static std::string Chain(const std::string& first, const std::string& second) {
    std::string error = RunCommand(first);
    return error.empty() ? RunCommand(second) : error;
  }

  // The sources side by side at the first one's rate, each channel at a gain of its own (and
  // nearly alike ones slightly later each), then written in every encoding.
  template <typename Use>
  std::string MakeRecording(std::size_t first, const std::vector<std::size_t>& sources, bool alike, Use& use) {
    const SoundSource& main = SoundSources()[first];
    const auto channels = static_cast<std::uint16_t>(sources.size());
    const std::string name = std::string(main.name) + "_" + std::to_string(channels) + "ch_" +
                             std::to_string(main.rate) + (alike ? "_alike" : "");
    const std::string merged = "'" + Path(name + ".wav") + "'";
    std::string command = tools_.sox + " -V1";
    if (channels > 1) command += " -M";
    for (const std::size_t s : sources) command += " '" + Path(std::string(SoundSources()[s].name) + ".wav") + "'";
    command += " -e floating-point -b 32 " + merged;
    if (alike) {
      command += " delay";
      for (std::uint16_t c = 0; c < channels; ++c) command += " " + std::to_string(c * 0.00002);
    }
    if (channels > 1) {
      static const char* const kGains[] = {"1", "0.5", "0.8", "0.3", "0.9", "0.6"};
      command += " remix";
      for (std::uint16_t c = 0; c < channels; ++c)
        command += " " + std::to_string(c + 1) + "v" + (alike ? std::to_string(1 - 0.05 * c) : kGains[c]);
    }
    command += " rate " + std::to_string(main.rate) + " trim 0 3";
    if (std::string error = RunCommand(command); !error.empty()) return error;
    return WriteEncodings(name, merged, channels, use);
  }

  // A source at `rate` on two channels that are the same sample for sample.
  template <typename Use>
  std::string MakeTwins(std::size_t source, std::uint32_t rate, Use& use) {
    const std::string name = std::string(SoundSources()[source].name) + "_2ch_" + std::to_string(rate) + "_twins";
    const std::string merged = "'" + Path(name + ".wav") + "'";
    const std::string command = tools_.sox + " -V1 '" + Path(std::string(SoundSources()[source].name) + ".wav") +
                                "' -e floating-point -b 32 " + merged + " remix 1 1 rate " + std::to_string(rate) +
                                " trim 0 3";
    if (std::string error = RunCommand(command); !error.empty()) return error;
    return WriteEncodings(name, merged, 2, use, /*widest=*/2);
  }

  // Every encoding of at most `widest` bytes a sample.
  template <typename Use>
  std::string WriteEncodings(const std::string& name, const std::string& merged, std::uint16_t channels, Use& use,
                             std::uint32_t widest = 8) {
    struct Output { rebuild::Encoding encoding; const char* format; };
    static const Output kOutputs[] = {{rebuild::Encoding::kU8, "u8"},       {rebuild::Encoding::kS16, "s16le"},
                                      {rebuild::Encoding::kS24, "s24le"},   {rebuild::Encoding::kS32, "s32le"},
                                      {rebuild::Encoding::kF32, "f32le"},   {rebuild::Encoding::kF64, "f64le"},
                                      {rebuild::Encoding::kMulaw, "mulaw"}, {rebuild::Encoding::kAlaw, "alaw"}};
    std::vector<Output> outputs;
    for (const Output& output : kOutputs)
      if (rebuild::BytesPerSample(output.encoding) <= widest) outputs.push_back(output);
    std::string command = tools_.ffmpeg + " -v error -y -threads 1 -i " + merged;
    for (const Output& output : outputs) command += std::string(" -f ") + output.format + " '" + Path(name + "." + output.format) + "'";
    if (std::string error = RunCommand(command); !error.empty()) return error;
    for (const Output& output : outputs) {
      const std::string raw = Path(name + "." + output.format);
      use(Recording{name, output.encoding, channels, ReadFile(raw)});
      std::filesystem::remove(raw);
    }
    std::filesystem::remove(merged.substr(1, merged.size() - 2));
    return "";
  }

  SoundTools tools_;
  TempDir folder_;
};

}  // namespace fixtures
