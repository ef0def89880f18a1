#pragma once
// What a rebuild will write, and where each answer came from. The answers (the stream's
// encoding and channels, its rate, where the audio starts) are taken from the first source
// that has them: the user's options, a reference recording, what survives in the file, the
// healthy files beside it, and last the audio itself, which never tells the rate. A later
// source that says otherwise is overruled, and the plan says so.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "chunkio/byte_source.h"
#include "rebuild/audio_detector.h"
#include "rebuild/stream_format.h"

namespace rebuild {

struct RebuildRequest {
  std::string path;
  std::optional<StreamFormat> format;  // --format ENC:RATE:CHANNELS
  std::optional<std::uint32_t> rate;   // --rate HZ
  std::optional<std::uint64_t> offset;  // --offset N: where the audio starts
  std::optional<std::string> like;     // --like REF
};

// One answer and the source it came from, in the output's words ("--format", "--like REF",
// "the file's own fmt chunk", "3 sibling files", "the audio").
struct Sourced {
  std::string value;
  std::string source;
};

struct Plan {
  std::vector<std::uint8_t> record;  // the format record to write, whole
  StreamFormat format;
  std::uint64_t file_size = 0;    // as measured for the plan
  std::uint64_t audio_start = 0;  // in the file as it is
  std::uint64_t data_size = 0;    // the data size rules' measure of the audio from there
  Sourced encoding;
  Sourced channels;
  Sourced rate;
  Sourced start;
  // What the output adds: a source overruled ("the file's own bext chunk says 44100 Hz"),
  // siblings that disagree, foreign bytes passed over.
  std::vector<std::string> notes;
  std::optional<Detection> detection;  // when the detector ran: its ranking, for --dry-run
};

struct PlanOutcome {
  std::optional<Plan> plan;
  std::string refusal;                 // without a plan: one line, why and what to give
  std::optional<Detection> detection;  // for a refusal that wants the ranking shown
};

// Plans the rebuild of `file` (opened from request.path); reads the file, the reference and
// the siblings, writes nothing.
PlanOutcome PlanRebuild(const RebuildRequest& request, const chunkio::ByteSource& file);

// Whether `file` starts like a wave file already (RIFF, RF64, BW64 or RIFX): a rebuild leaves
// it to `fix`. The refusal's line, empty when it does not.
std::string WaveFileAlready(const chunkio::ByteSource& file);

}  // namespace rebuild
