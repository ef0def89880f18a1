#pragma once
// Tells, from the bytes alone, how a file whose header is gone holds its audio: the encoding,
// the channel count and where the frames start. Neighbouring samples of a channel of sound are
// alike; read with a wrong width, byte order, law, phase or channel count the same bytes come
// out as noise. The sample rate leaves no such trace and is never guessed.
//
// The detector reads a bounded number of bytes from a few places of the file, whatever its
// size, and never the whole of it.

#include <cstdint>
#include <optional>
#include <vector>

#include "chunkio/byte_source.h"
#include "rebuild/stream_format.h"

namespace rebuild {

struct FrameLayout {
  Encoding encoding = Encoding::kS16;
  std::uint16_t channels = 1;
  std::uint32_t FrameBytes() const { return std::uint32_t{BytesPerSample(encoding)} * channels; }
  bool operator==(const FrameLayout&) const = default;
};

struct Reading {
  FrameLayout layout;
  std::uint32_t shift = 0;  // the frames start at positions p with p % FrameBytes() == shift
  double score = 0;         // bits per byte that the reading foretells; higher: more like sound
};

struct Detection {
  std::vector<Reading> ranking;     // best first: the best few readings
  bool sure = false;                // the first stands clearly apart from the next
  bool looks_like_audio = false;    // some reading sounds at all (not so for noise, text, zeros)
  std::uint64_t leading_zeros = 0;  // zero bytes from `from` on
  // Where the audio of ranking[0] starts: the first frame behind bytes that are no audio of that
  // reading (random or overwritten bytes, a header's remains). Behind zero bytes alone, which
  // sound as silence, it is the frame whose first sample holds the first byte that is not zero,
  // taken for the frame's first channel.
  std::uint64_t audio_start = 0;
};

// Ranks the readings of `file` from `from` on. With `known`, only that layout is weighed (the
// rebuild knows it from elsewhere): the detector finds its alignment and where its audio starts.
Detection DetectAudio(const chunkio::ByteSource& file, std::uint64_t from = 0,
                      std::optional<FrameLayout> known = {});

}  // namespace rebuild
