#include "rebuild/undo_record.h"

#include <charconv>
#include <string_view>

namespace rebuild {
namespace {

// A text head a user can read with any pager, then the old bytes as they were.
constexpr std::string_view kMagic = "wavheader rebuild undo 1\n";
constexpr const char* kFields[] = {"inserted", "file-size", "header-size", "checksum", "old-bytes"};

std::optional<std::uint64_t> FieldValue(std::string_view& text, std::string_view name) {
  const std::string prefix = std::string(name) + ": ";
  if (text.substr(0, prefix.size()) != prefix) return std::nullopt;
  text.remove_prefix(prefix.size());
  const std::size_t end = text.find('\n');
  if (end == std::string_view::npos) return std::nullopt;
  std::uint64_t value = 0;
  const auto [stop, error] = std::from_chars(text.data(), text.data() + end, value);
  if (error != std::errc() || stop != text.data() + end) return std::nullopt;
  text.remove_prefix(end + 1);
  return value;
}

}  // namespace

std::string UndoPathFor(const std::string& path) { return path + ".rebuild-undo"; }

std::uint64_t HeaderChecksum(std::uint64_t file_size, std::span<const std::uint8_t> header) {
  std::uint64_t hash = 0xcbf29ce484222325;
  const auto mix = [&hash](std::uint8_t byte) {
    hash ^= byte;
    hash *= 0x100000001b3;
  };
  for (int shift = 0; shift < 64; shift += 8) mix(static_cast<std::uint8_t>(file_size >> shift));
  for (const std::uint8_t byte : header) mix(byte);
  return hash;
}

std::vector<std::uint8_t> EncodeUndoRecord(const UndoRecord& record) {
  const std::uint64_t values[] = {record.inserted, record.file_size, record.header_size, record.checksum,
                                  record.old_bytes.size()};
  std::string head(kMagic);
  for (std::size_t i = 0; i < std::size(values); ++i)
    head += std::string(kFields[i]) + ": " + std::to_string(values[i]) + "\n";
  std::vector<std::uint8_t> bytes(head.begin(), head.end());
  bytes.insert(bytes.end(), record.old_bytes.begin(), record.old_bytes.end());
  return bytes;
}

std::optional<UndoRecord> DecodeUndoRecord(std::span<const std::uint8_t> bytes) {
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (text.substr(0, kMagic.size()) != kMagic) return std::nullopt;
  text.remove_prefix(kMagic.size());
  std::uint64_t values[std::size(kFields)] = {};
  for (std::size_t i = 0; i < std::size(kFields); ++i) {
    const std::optional<std::uint64_t> value = FieldValue(text, kFields[i]);
    if (!value) return std::nullopt;
    values[i] = *value;
  }
  if (text.size() != values[4]) return std::nullopt;
  UndoRecord record{values[0], values[1], values[2], values[3], {}};
  record.old_bytes.assign(text.begin(), text.end());
  return record;
}

}  // namespace rebuild
