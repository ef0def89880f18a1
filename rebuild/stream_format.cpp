#include "rebuild/stream_format.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace rebuild {
namespace {

constexpr EncodingInfo kInfos[] = {
    {"u8", kFormatPcm, 8},      {"s16", kFormatPcm, 16},   {"s24", kFormatPcm, 24},
    {"s32", kFormatPcm, 32},    {"f32", kFormatFloat, 32}, {"f64", kFormatFloat, 64},
    {"mulaw", kFormatMulaw, 8}, {"alaw", kFormatAlaw, 8},
};

// The tail every extensible record's subformat GUID shares behind its two-byte format tag.
constexpr std::uint8_t kGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                        0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
constexpr std::size_t kPlainRecord = 16;
constexpr std::size_t kExtensibleRecord = 40;

std::uint16_t Read16(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}
std::uint32_t Read32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return std::uint32_t{Read16(bytes, at)} | std::uint32_t{Read16(bytes, at + 2)} << 16;
}
void Put16(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

std::optional<Encoding> EncodingOf(std::uint16_t tag, std::uint16_t bits) {
  for (const Encoding encoding : kAllEncodings) {
    const EncodingInfo& info = InfoOf(encoding);
    if (info.format_tag == tag && info.bits == bits) return encoding;
  }
  return std::nullopt;
}

template <typename Number>
std::optional<Number> ParseNumber(std::string_view text) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

}  // namespace

const EncodingInfo& InfoOf(Encoding encoding) { return kInfos[static_cast<std::size_t>(encoding)]; }

std::optional<Encoding> EncodingNamed(std::string_view name) {
  for (const Encoding encoding : kAllEncodings)
    if (InfoOf(encoding).name == name) return encoding;
  return std::nullopt;
}

std::string StreamFormat::Text() const {
  std::string text(InfoOf(encoding).name);
  if (rate != 0) text += ":" + std::to_string(rate);
  return text + ":" + std::to_string(channels);
}

std::optional<StreamFormat> ParseFormatText(std::string_view text) {
  const std::size_t first = text.find(':');
  const std::size_t second = first == std::string_view::npos ? first : text.find(':', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  const std::optional<Encoding> encoding = EncodingNamed(text.substr(0, first));
  const auto rate = ParseNumber<std::uint32_t>(text.substr(first + 1, second - first - 1));
  const auto channels = ParseNumber<std::uint16_t>(text.substr(second + 1));
  if (!encoding || !rate || *rate == 0 || !channels || *channels == 0 || *channels > kMostChannels)
    return std::nullopt;
  return StreamFormat{*encoding, *rate, *channels};
}

std::vector<std::uint8_t> FormatRecordFor(const StreamFormat& format) {
  const EncodingInfo& info = InfoOf(format.encoding);
  std::vector<std::uint8_t> record;
  Put16(record, info.format_tag);
  Put16(record, format.channels);
  Put32(record, format.rate);
  Put32(record, format.rate * format.FrameBytes());
  Put16(record, format.FrameBytes());
  Put16(record, info.bits);
  if (info.format_tag != kFormatPcm) Put16(record, 0);
  return record;
}

std::optional<StreamFormat> ReadFormatRecord(std::span<const std::uint8_t> record) {
  if (record.size() < kPlainRecord) return std::nullopt;
  std::uint16_t tag = Read16(record, 0);
  const std::uint16_t channels = Read16(record, 2);
  const std::uint32_t rate = Read32(record, 4);
  const std::uint16_t block_align = Read16(record, 12);
  const std::uint16_t bits = Read16(record, 14);
  if (tag == kFormatExtensible) {
    if (record.size() < kExtensibleRecord || std::memcmp(&record[26], kGuidTail, sizeof kGuidTail) != 0)
      return std::nullopt;
    tag = Read16(record, 24);
  }
  const std::optional<Encoding> encoding = EncodingOf(tag, bits);
  if (!encoding || channels == 0 || channels > kMostChannels || rate == 0) return std::nullopt;
  const StreamFormat format{*encoding, rate, channels};
  if (block_align != format.FrameBytes()) return std::nullopt;
  return format;
}

}  // namespace rebuild
