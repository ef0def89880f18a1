#include "rebuild/rebuild_plan.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <variant>

#include "rebuild/header_bytes.h"
#include "rebuild/reference_files.h"
#include "rebuild/survivors.h"

namespace rebuild {
namespace {

// A recorder's usual header, which a zeroed start of at least this many bytes is taken for.
constexpr std::uint64_t kPlainHeader = 44;
// Foreign bytes behind a header a source placed count only from this many on: an overwritten
// region is whole sectors, and the detector may place a soft start of sound a few frames late.
constexpr std::uint64_t kLeastForeignRun = 512;
// The source of a start that no detector overrules: the bytes behind a data chunk header that
// survived are the audio, however quiet.
constexpr const char* kOwnDataHeader = "the file's own data chunk header";
// A RIFF header's sizes are 32-bit.
constexpr std::uint64_t kMostRiffBytes = 0xFFFFFFFF;
// What a rebuild may add in front of the audio: a block inserted, or a new file's header.
constexpr std::uint64_t kMostHeaderGrowth = 64 * 1024;

template <typename Value>
struct Candidate {
  Value value;
  std::string source;
};

// Each answer's candidates, in the order of their sources: the first one wins.
struct Candidates {
  std::vector<Candidate<Encoding>> encoding;
  std::vector<Candidate<std::uint16_t>> channels;
  std::vector<Candidate<std::uint32_t>> rate;
  std::vector<Candidate<std::uint64_t>> start;
  std::vector<Candidate<std::vector<std::uint8_t>>> record;  // whole records, with their format
  std::vector<StreamFormat> record_formats;
  std::vector<std::string> notes;

  void AddStream(const StreamFormat& format, const std::string& source) {
    encoding.push_back({format.encoding, source});
    channels.push_back({format.channels, source});
    rate.push_back({format.rate, source});
  }
  void AddPartial(const PartialFormat& format, const std::string& source) {
    if (format.encoding) encoding.push_back({*format.encoding, source});
    if (format.channels) channels.push_back({*format.channels, source});
    if (format.rate) rate.push_back({*format.rate, source});
  }
  void AddRecord(const std::vector<std::uint8_t>& bytes, const StreamFormat& format, const std::string& source) {
    record.push_back({bytes, source});
    record_formats.push_back(format);
  }
};

std::string EncodingText(Encoding encoding) { return std::string(InfoOf(encoding).name); }
std::string ChannelsText(std::uint16_t channels) { return std::to_string(channels); }
std::string RateText(std::uint32_t rate) { return std::to_string(rate) + " Hz"; }
std::string OffsetText(std::uint64_t offset) { return "byte " + std::to_string(offset); }

// The first candidate, with a note for each later one that says otherwise.
template <typename Value, typename Text>
std::optional<Sourced> Winner(const std::vector<Candidate<Value>>& candidates, Text text, const char* what,
                              std::vector<std::string>& notes) {
  if (candidates.empty()) return std::nullopt;
  const Candidate<Value>& first = candidates.front();
  for (const Candidate<Value>& other : candidates) {
    if (other.value != first.value)
      notes.push_back(other.source + " says " + what + " " + text(other.value) + "; " + first.source + " wins");
  }
  return Sourced{text(first.value), first.source};
}

void AddUserAnswers(const RebuildRequest& request, Candidates& found) {
  if (request.format) found.AddStream(*request.format, "--format");
  if (request.rate) found.rate.push_back({*request.rate, "--rate"});
  if (request.offset) found.start.push_back({*request.offset, "--offset"});
}

// A reference that cannot be read ends the plan: the user asked for it by name.
std::string AddReference(const RebuildRequest& request, Candidates& found) {
  if (!request.like) return {};
  const auto read = ReadReference(*request.like);
  if (const auto* refusal = std::get_if<std::string>(&read)) return *refusal;
  const Reference& reference = std::get<Reference>(read);
  const std::string source = "--like " + *request.like;
  found.AddStream(reference.format, source);
  found.AddRecord(reference.record, reference.format, source);
  found.start.push_back({reference.data_offset, source});
  return {};
}

// A format chunk that survives but states samples no header here can state ends the plan,
// unless the user said what the samples are: the detector would read compressed data as noise
// or, worse, as some sound.
std::string AddSurvivors(const chunkio::ByteSource& file, const RebuildRequest& request, Candidates& found) {
  const Survivors survivors = FindSurvivors(file);
  if (survivors.unreadable_format_tag && !request.format && !request.like) {
    char tag[8];
    std::snprintf(tag, sizeof tag, "0x%04X", static_cast<unsigned>(*survivors.unreadable_format_tag));
    return std::string("the file's own fmt chunk states samples of format tag ") + tag +
           ", not one of u8, s16, s24, s32, f32, f64, mulaw, alaw: not rebuilt (give --format if they are)";
  }
  if (survivors.fmt) {
    found.AddStream(survivors.fmt->format, "the file's own fmt chunk");
    found.AddRecord(survivors.fmt->record, survivors.fmt->format, "the file's own fmt chunk");
  }
  // Where this file's own audio starts, whatever a reference's header or the siblings' say (a
  // title of each take's own changes its length): only --offset overrules it.
  if (survivors.data) {
    const auto behind_user = std::find_if(found.start.begin(), found.start.end(),
                                          [](const Candidate<std::uint64_t>& c) { return c.source != "--offset"; });
    found.start.insert(behind_user, {survivors.data->audio_offset, kOwnDataHeader});
  }
  found.AddPartial(survivors.bext, "the file's own bext chunk");
  found.AddPartial(survivors.ixml, "the file's own iXML chunk");
  return {};
}

void AddSiblings(const std::string& path, Candidates& found) {
  const SiblingAnswer siblings = AgreeingSiblings(path);
  if (!siblings.agreed) {
    // Worth saying only where there are siblings to ask.
    if (siblings.reason.find("disagree") != std::string::npos) found.notes.push_back(siblings.reason);
    return;
  }
  const SiblingFormat& agreed = *siblings.agreed;
  const std::string source =
      agreed.count == 1 ? "1 sibling file" : std::to_string(agreed.count) + " sibling files (all agree)";
  found.AddStream(agreed.format, source);
  found.AddRecord(agreed.record, agreed.format, source);
  if (agreed.data_offset) found.start.push_back({*agreed.data_offset, source});
}

std::string CandidatesText(const Detection& detection) {
  std::string text;
  const std::size_t shown = std::min<std::size_t>(detection.ranking.size(), 3);
  for (std::size_t i = 0; i < shown; ++i) {
    const FrameLayout& layout = detection.ranking[i].layout;
    text += (i ? ", " : "") + EncodingText(layout.encoding) + " " + ChannelsText(layout.channels) + "ch";
  }
  return text;
}

// The first position at or after `from` where a frame starts, frames starting where
// position % frame == shift.
std::uint64_t AlignUp(std::uint64_t from, std::uint32_t frame, std::uint64_t shift) {
  const std::uint64_t over = (from + frame - shift % frame) % frame;
  return over == 0 ? from : from + frame - over;
}

// Sound from the first byte on, or behind fewer zero bytes than a header of `header` bytes
// (a first sample of 0, channels that start silent): audio without a header, not a header
// zeroed.
bool SoundBefore(const Detection& detection, std::uint64_t header) {
  return detection.looks_like_audio && detection.audio_start <= detection.leading_zeros &&
         detection.leading_zeros < header;
}

// Where frames start, as `told` places them: its place within the frame, with the byte within
// a sample that the sound reads best at. A reference's header of another length (a title of
// each take's own) can misplace both; sound tells where a sample starts, never which channel
// comes first.
std::uint64_t FramePhase(std::uint64_t told, const Detection& detection, const StreamFormat& format) {
  const std::uint32_t frame = format.FrameBytes();
  const std::uint32_t sample = BytesPerSample(format.encoding);
  const std::uint64_t byte = detection.ranking.empty() ? told % sample : detection.ranking.front().shift % sample;
  return told % frame - told % sample + byte;
}

// Where the audio starts: --offset, else the file's own data chunk header; else the first
// source's offset, unless the file reads as audio in front of it (a header removed, not
// overwritten) or foreign bytes lie behind it (then behind them, in the frame the offset
// gives); without one, behind the damaged start.
struct Start {
  std::uint64_t offset;
  std::string source;
};

Start AudioStart(const Candidates& found, const Detection& detection, const StreamFormat& format,
                 std::vector<std::string>& notes) {
  const std::uint32_t frame = format.FrameBytes();
  if (!found.start.empty() && found.start.front().source != "--offset" &&
      found.start.front().source != kOwnDataHeader) {
    const Candidate<std::uint64_t>& first = found.start.front();
    if (SoundBefore(detection, first.value)) {
      notes.push_back(first.source + " says the audio starts at " + OffsetText(first.value) +
                      "; the file reads as audio from its first byte");
      return {0, "the audio"};
    }
    if (detection.looks_like_audio && detection.audio_start >= first.value + kLeastForeignRun &&
        detection.audio_start >= detection.leading_zeros + kLeastForeignRun) {
      const std::uint64_t behind = AlignUp(detection.audio_start, frame, FramePhase(first.value, detection, format));
      notes.push_back(first.source + " says the audio starts at " + OffsetText(first.value) +
                      "; foreign bytes run to " + OffsetText(detection.audio_start));
      return {behind, "the audio"};
    }
  }
  if (Winner(found.start, OffsetText, "the audio starts at", notes))
    return {found.start.front().value, found.start.front().source};
  if (SoundBefore(detection, kPlainHeader)) return {0, "the audio"};
  const std::uint64_t shift = detection.audio_start % frame;
  // Zeros, then sound: a header that was zeroed. Silence or a soft start behind it is audio.
  if (detection.leading_zeros >= kPlainHeader && detection.audio_start < detection.leading_zeros + kLeastForeignRun)
    return {AlignUp(kPlainHeader, frame, shift), "the audio (a zeroed header)"};
  return {detection.audio_start, "the audio"};
}

}  // namespace

std::string WaveFileAlready(const chunkio::ByteSource& file) {
  std::array<std::uint8_t, 4> id{};
  if (file.ReadAt(0, id) < id.size()) return {};
  const std::string text(id.begin(), id.end());
  if (text == "RIFX") return "big-endian samples (a RIFX file): not rebuilt";
  if (text == "RIFF" || text == "RF64" || text == "BW64")
    return "a wave file already (it starts with " + text + "): use wavheader fix";
  return {};
}

PlanOutcome PlanRebuild(const RebuildRequest& request, const chunkio::ByteSource& file) {
  PlanOutcome outcome;
  if (std::string already = WaveFileAlready(file); !already.empty()) {
    outcome.refusal = std::move(already);
    return outcome;
  }
  Plan plan;
  plan.file_size = file.Size();
  Candidates found;
  AddUserAnswers(request, found);
  if (std::string refusal = AddReference(request, found); !refusal.empty()) {
    outcome.refusal = std::move(refusal);
    return outcome;
  }
  if (std::string refusal = AddSurvivors(file, request, found); !refusal.empty()) {
    outcome.refusal = std::move(refusal);
    return outcome;
  }
  AddSiblings(request.path, found);

  std::optional<FrameLayout> known;
  if (!found.encoding.empty() && !found.channels.empty())
    known = FrameLayout{found.encoding.front().value, found.channels.front().value};
  Detection detection = DetectAudio(file, 0, known);
  outcome.detection = detection;
  if (!known) {
    if (!detection.looks_like_audio || detection.ranking.empty()) {
      outcome.refusal = "the bytes do not read as audio of any encoding: give --format ENC:RATE:CHANNELS";
      return outcome;
    }
    // The bytes of wider samples on identical channels can read best as 8-bit ones of many
    // channels, a layout few recorders write: taken only where a source names an 8-bit encoding.
    const FrameLayout& top = detection.ranking.front().layout;
    const bool rare_layout = BytesPerSample(top.encoding) == 1 && top.channels > 2 && found.encoding.empty();
    if (!detection.sure || rare_layout) {
      outcome.refusal = "the audio's encoding is not sure (" + CandidatesText(detection) +
                        "): give --format ENC:RATE:CHANNELS";
      return outcome;
    }
    const FrameLayout& best = detection.ranking.front().layout;
    // Behind what the sources said: they may name one of the two.
    found.encoding.push_back({best.encoding, "the audio"});
    found.channels.push_back({best.channels, "the audio"});
  }

  std::vector<std::string>& notes = plan.notes;
  plan.encoding = *Winner(found.encoding, EncodingText, "the encoding is", notes);
  plan.channels = *Winner(found.channels, ChannelsText, "the channel count is", notes);
  const std::optional<Sourced> rate = Winner(found.rate, RateText, "the rate is", notes);
  if (!rate) {
    const FrameLayout best = known ? *known : detection.ranking.front().layout;
    std::string why;
    for (const std::string& note : found.notes) why += "; " + note;
    outcome.refusal = "no sample rate: the audio cannot tell it (it reads best as " + EncodingText(best.encoding) +
                      ", " + ChannelsText(best.channels) + " channels" + why + "); give --rate HZ, or --like a " +
                      "recording from the same recorder";
    return outcome;
  }
  plan.rate = *rate;
  plan.format = StreamFormat{found.encoding.front().value, found.rate.front().value, found.channels.front().value};
  plan.record = FormatRecordFor(plan.format);
  for (std::size_t i = 0; i < found.record.size(); ++i) {
    if (found.record_formats[i] == plan.format) {
      plan.record = found.record[i].value;
      break;
    }
  }

  const Start start = AudioStart(found, detection, plan.format, notes);
  plan.audio_start = start.offset;
  plan.start = {OffsetText(start.offset), start.source};
  plan.notes.insert(plan.notes.end(), found.notes.begin(), found.notes.end());
  plan.detection = std::move(detection);
  if (plan.audio_start >= plan.file_size) {
    outcome.refusal = "no audio behind " + OffsetText(plan.audio_start) + " (the file has " +
                      std::to_string(plan.file_size) + " bytes): give --offset N";
    return outcome;
  }
  plan.data_size = MeasureRebuiltAudio(file, plan.record, plan.audio_start);
  if (plan.file_size + kMostHeaderGrowth > kMostRiffBytes) {
    outcome.refusal = "past 4 GiB: a RIFF header cannot state its sizes (not rebuilt)";
    return outcome;
  }
  outcome.plan = std::move(plan);
  return outcome;
}

}  // namespace rebuild
