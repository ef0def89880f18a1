/*
 * Turns listing lines back into numbers by cutting string views at fixed separators. Both parsers
 * split off the chunk name first, then demand that what remains matches in full, so a line of
 * another shape yields nothing rather than a partial value.
 */
#include "cli/listing_values.h"

#include <charconv>
#include <string_view>

namespace cli {
namespace {

// The JSON keys of the format record's fields, under the names the listing gives them.
struct FormatKey {
  std::string_view listed;
  const char* key;
};
// `listed` is compared exactly, letter case included, with the text between the line's first two
// ": " separators.
constexpr FormatKey kFormatKeys[] = {
    {"FormatTag", "format_tag"},         {"Channels", "channels"},
    {"SamplesPerSec", "samples_per_sec"}, {"AvgBytesPerSec", "avg_bytes_per_sec"},
    {"BlockAlign", "block_align"},
};

std::string_view TrimRight(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// The whole of `text` as a signed decimal number.
std::optional<std::int64_t> Number(std::string_view text) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Empty text and values beyond 64 bits set `error`; trailing text leaves `end` short, so "20 -
  // Size 16" is refused, not read as 20.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Splits "NAME: REST" at its first ": ".
bool SplitName(std::string_view line, std::string_view& name, std::string_view& rest) {
  const std::size_t colon = line.find(": ");
  if (colon == std::string_view::npos) return false;
  // The padding sits before the colon: "fmt : " gives "fmt ", trimmed to "fmt".
  name = TrimRight(line.substr(0, colon));
  rest = line.substr(colon + 2);
  return true;
}

}  // namespace

std::optional<ChunkPlace> ParseChunkLine(const std::string& line) {
  std::string_view name, rest;
  constexpr std::string_view kOffset = "Offset: ", kSize = " - Size ";
  if (!SplitName(line, name, rest) || !rest.starts_with(kOffset)) return std::nullopt;
  rest.remove_prefix(kOffset.size());
  // For "fmt : Offset: 20 - Size 16", `rest` is now "20 - Size 16": `size_at` is 2, giving 20 and
  // 16.
  const std::size_t size_at = rest.find(kSize);
  if (size_at == std::string_view::npos) return std::nullopt;
  const auto offset = Number(rest.substr(0, size_at));
  const auto size = Number(rest.substr(size_at + kSize.size()));
  if (!offset || !size) return std::nullopt;
  return ChunkPlace{std::string(name), *offset, *size};
}

std::optional<FormatValue> ParseFormatLine(const std::string& line) {
  std::string_view chunk, rest, field, number;
  if (!SplitName(line, chunk, rest) || !SplitName(rest, field, number)) return std::nullopt;
  const auto value = Number(number);
  if (!value) return std::nullopt;
  for (const FormatKey& entry : kFormatKeys) {
    if (entry.listed == field) return FormatValue{entry.key, *value};
  }
  return std::nullopt;
}

}  // namespace cli
