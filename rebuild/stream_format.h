#pragma once
// What a stream of samples is: its encoding, rate and channel count, and the format record
// ("fmt " chunk data) that states it. A rebuild writes either a record of its own for such a
// stream or, where one survives (a reference file's, the file's own), that record whole.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rebuild {

// The little-endian sample encodings a wave file holds.
enum class Encoding { kU8, kS16, kS24, kS32, kF32, kF64, kMulaw, kAlaw };
inline constexpr std::array kAllEncodings = {Encoding::kU8,  Encoding::kS16, Encoding::kS24,
                                             Encoding::kS32, Encoding::kF32, Encoding::kF64,
                                             Encoding::kMulaw, Encoding::kAlaw};

struct EncodingInfo {
  std::string_view name;  // as --format takes it: "s16", "mulaw"
  std::uint16_t format_tag;
  std::uint16_t bits;
};
const EncodingInfo& InfoOf(Encoding encoding);
inline std::uint16_t BytesPerSample(Encoding encoding) { return InfoOf(encoding).bits / 8; }
std::optional<Encoding> EncodingNamed(std::string_view name);

inline constexpr std::uint16_t kFormatPcm = 1;
inline constexpr std::uint16_t kFormatFloat = 3;
inline constexpr std::uint16_t kFormatAlaw = 6;
inline constexpr std::uint16_t kFormatMulaw = 7;
inline constexpr std::uint16_t kFormatExtensible = 0xFFFE;

// The most channels a rebuild states: a format record's count is 16-bit, and no recorder writes
// more than a few dozen.
inline constexpr std::uint16_t kMostChannels = 64;

struct StreamFormat {
  Encoding encoding = Encoding::kS16;
  std::uint32_t rate = 0;  // 0: not known
  std::uint16_t channels = 1;

  std::uint32_t FrameBytes() const { return std::uint32_t{BytesPerSample(encoding)} * channels; }
  // "s16:48000:2", as --format takes it; the rate left out while it is not known.
  std::string Text() const;
  bool operator==(const StreamFormat&) const = default;
};

// --format's ENC:RATE:CHANNELS; nullopt when it is not one.
std::optional<StreamFormat> ParseFormatText(std::string_view text);

// The format record a rebuild writes for a stream of its own: 16 bytes for PCM, 18 (an empty
// extension) for the other encodings. Plain, never extensible, whatever the channel count or
// width: every reader takes it.
std::vector<std::uint8_t> FormatRecordFor(const StreamFormat& format);

// What a format record states, when it is a stream this program can write a header for: one
// of the encodings above (plain or extensible), 1 to kMostChannels channels, a rate above 0,
// and a block alignment that is the frame's size. nullopt otherwise (compressed, big-endian,
// inconsistent or short).
std::optional<StreamFormat> ReadFormatRecord(std::span<const std::uint8_t> record);

}  // namespace rebuild
