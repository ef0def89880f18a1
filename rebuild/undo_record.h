#pragma once
// What a rebuild needs to take itself back: the bytes it replaced at the file's start, the
// block it inserted there, and a fingerprint of the file as the rebuild left it, so that an
// undo never writes old bytes over a file that has changed since. Kept in a small file beside
// the recording, synced before the rebuild writes its header.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace rebuild {

struct UndoRecord {
  std::uint64_t inserted = 0;           // bytes inserted at the start, removed by the undo
  std::uint64_t file_size = 0;          // the file's size after the rebuild
  std::uint64_t header_size = 0;        // the rebuilt header's bytes, from the start
  std::uint64_t checksum = 0;           // HeaderChecksum of the rebuilt file
  std::vector<std::uint8_t> old_bytes;  // the file's first bytes before the rebuild
};

// The undo file of the recording `path`: "take.wav" keeps "take.wav.rebuild-undo".
std::string UndoPathFor(const std::string& path);

// A fingerprint of a file's length and first bytes (64-bit FNV-1a): it tells the undo whether
// the header is still the one the rebuild wrote.
std::uint64_t HeaderChecksum(std::uint64_t file_size, std::span<const std::uint8_t> header);

std::vector<std::uint8_t> EncodeUndoRecord(const UndoRecord& record);
// nullopt for bytes that are no undo record of this program, or a cut-off one.
std::optional<UndoRecord> DecodeUndoRecord(std::span<const std::uint8_t> bytes);

}  // namespace rebuild
