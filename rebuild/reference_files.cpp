#include "rebuild/reference_files.h"

#include <algorithm>
#include <iterator>
#include <span>
#include <string_view>

#include "chunkio/chunk_reader.h"
#include "header/errors.h"
#include "header/wave_file.h"
#include "platform/file.h"
#include "platform/folder.h"
#include "rebuild/survivors.h"

namespace rebuild {
namespace {

using chunkio::ChunkReader;
using chunkio::ChunkResult;
using chunkio::MMCKINFO;

#if defined(_WIN32)
constexpr std::string_view kSeparators = "\\/";
constexpr bool kHasDrives = true;
#else
constexpr std::string_view kSeparators = "/";
constexpr bool kHasDrives = false;
#endif

constexpr std::uint64_t kFormTypeBytes = 4;
constexpr const char* kGiveRecording = "give a recording from the same recorder";

std::string Refusal(const std::string& path, const std::string& why, const std::string& give) {
  return path + ": " + why + ": " + give;
}

std::uint16_t Le16(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

void Put16(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
  bytes[at] = static_cast<std::uint8_t>(value);
  bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

std::string EncodingNames() {
  std::string names;
  for (const Encoding encoding : kAllEncodings) {
    if (!names.empty()) names += ", ";
    names += InfoOf(encoding).name;
  }
  return names;
}

// Why ReadFormatRecord refuses `record`. Its encoding is judged by ReadFormatRecord itself: the
// record with one channel at a plain rate and a block of one sample is refused only for its
// tag, its width or its subformat.
std::string WhyNoStream(std::span<const std::uint8_t> record) {
  constexpr std::size_t kPlainRecord = 16;
  if (record.size() < kPlainRecord)
    return "its format record is too short (" + std::to_string(record.size()) + " bytes)";
  std::vector<std::uint8_t> probe(record.begin(), record.end());
  const std::uint16_t bits = Le16(record, 14);
  Put16(probe, 2, 1);
  Put16(probe, 4, 8000);
  Put16(probe, 6, 0);
  Put16(probe, 12, bits / 8u);
  if (!ReadFormatRecord(probe)) return "its samples are not one of " + EncodingNames();
  const std::uint16_t channels = Le16(record, 2);
  if (channels == 0 || channels > kMostChannels)
    return "its format record states " + std::to_string(channels) + " channels";
  if (Le16(record, 4) == 0 && Le16(record, 6) == 0) return "its format record states a sample rate of 0";
  return "its format record's block alignment is not one frame";
}

// The form as listings.cpp finds it: a RIFF, RF64 or BW64 chunk of form type WAVE.
std::variant<MMCKINFO, std::string> ReadForm(ChunkReader& reader, const std::string& path) {
  MMCKINFO form{};
  reader.Seek(0);
  // With no search flag Descend takes the file's first chunk, whatever it is.
  const bool riff = reader.Descend(form, nullptr, 0) == ChunkResult::kOk &&
                    (form.ckid == chunkio::kRiff || chunkio::IsWideForm(form.ckid));
  if (!riff) return Refusal(path, "not a wave file (no RIFF header)", kGiveRecording);
  if (form.fccType != chunkio::kWave) return Refusal(path, "not a wave file (a RIFF form other than WAVE)", kGiveRecording);
  // A size too small to hold the form type is a recorder's that never wrote it: it bounds
  // nothing.
  if (form.size64 < kFormTypeBytes) form.size64 = UINT64_MAX;
  return form;
}

std::optional<MMCKINFO> FindChunk(ChunkReader& reader, const MMCKINFO& form, std::uint64_t from, chunkio::FOURCC id) {
  MMCKINFO chunk{};
  chunk.ckid = id;
  reader.Seek(from);
  if (reader.Descend(chunk, &form, chunkio::MMIO_FINDCHUNK) != ChunkResult::kOk) return std::nullopt;
  return chunk;
}

std::variant<Reference, std::string> ReadHeaders(const chunkio::ByteSource& file, const std::string& path) {
  ChunkReader reader(file);
  const auto form_or_refusal = ReadForm(reader, path);
  if (const auto* refusal = std::get_if<std::string>(&form_or_refusal)) return *refusal;
  const MMCKINFO& form = std::get<MMCKINFO>(form_or_refusal);

  const std::optional<MMCKINFO> fmt = FindChunk(reader, form, form.data_offset64 + kFormTypeBytes, chunkio::kFmt);
  if (!fmt) return Refusal(path, "no format chunk", kGiveRecording);
  if (fmt->size64 > kMostFormatRecordBytes)
    return Refusal(path, "its format chunk is larger than any format record (" + std::to_string(fmt->size64) + " bytes)",
                   kGiveRecording);
  std::vector<std::uint8_t> record(static_cast<std::size_t>(fmt->size64));
  if (reader.Read(record) != static_cast<long>(record.size()))
    return Refusal(path, "its format chunk is cut short by the end of the file", kGiveRecording);
  const std::optional<StreamFormat> format = ReadFormatRecord(record);
  if (!format) return Refusal(path, WhyNoStream(record), "give --format");

  // The data chunk lies behind the format chunk in a wave file.
  const std::optional<MMCKINFO> data =
      FindChunk(reader, form, chunkio::ChunkEnd64(fmt->data_offset64, fmt->size64), chunkio::kData);
  if (!data) return Refusal(path, "no data chunk behind its format chunk", kGiveRecording);
  return Reference{std::move(record), *format, data->data_offset64};
}

// The names the command line's walk of a folder takes as recordings.
constexpr std::string_view kRecordingEndings[] = {".wav", ".wave", ".rf64", ".bw64"};

bool IsRecordingName(std::string_view name) {
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : char(c); });
  return std::any_of(std::begin(kRecordingEndings), std::end(kRecordingEndings),
                     [&](std::string_view ending) { return std::string_view(lower).ends_with(ending); });
}

bool HasDrive(const std::string& path) {
  const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  return kHasDrives && path.size() >= 2 && path[1] == ':' && letter(path[0]);
}

std::string NameOf(const std::string& path) {
  const std::size_t last = path.find_last_of(kSeparators);
  if (last != std::string::npos) return path.substr(last + 1);
  return HasDrive(path) ? path.substr(2) : path;
}

std::optional<platform::FileId> IdOf(const std::string& path) {
  platform::FileInfo info;
  if (platform::PathInfo(path, info) != 0) return std::nullopt;
  return info.id;
}

// The recordings in a folder's entries but the one named `own_name`, in byte order so that the
// same folder always gives the same siblings.
std::vector<std::string> RecordingNames(std::vector<platform::FolderEntry>& entries, const std::string& own_name) {
  std::vector<std::string> names;
  for (platform::FolderEntry& entry : entries)
    if (!entry.is_folder && entry.name != own_name && IsRecordingName(entry.name)) names.push_back(std::move(entry.name));
  std::sort(names.begin(), names.end());
  return names;
}

SiblingAnswer Agreement(const std::vector<Reference>& healthy, std::size_t read) {
  if (read == 0) return {std::nullopt, "no sibling wave files"};
  if (read == 1 && healthy.empty()) return {std::nullopt, "the 1 sibling wave file is not healthy"};
  if (healthy.empty()) return {std::nullopt, "none of the " + std::to_string(read) + " sibling wave files is healthy"};
  const Reference& first = healthy.front();
  const bool same_record = std::all_of(healthy.begin(), healthy.end(),
                                       [&](const Reference& other) { return other.record == first.record; });
  if (!same_record)
    return {std::nullopt, "the " + std::to_string(healthy.size()) + " sibling files disagree on the format"};
  SiblingFormat agreed{first.record, first.format, healthy.size(), first.data_offset};
  const bool same_offset = std::all_of(healthy.begin(), healthy.end(),
                                       [&](const Reference& other) { return other.data_offset == first.data_offset; });
  if (!same_offset) agreed.data_offset.reset();
  return {std::move(agreed), {}};
}

}  // namespace

std::variant<Reference, std::string> ReadReference(const std::string& path) {
  try {
    const header::WaveFile file(path, header::WaveFile::Mode::kReadOnly);
    return ReadHeaders(file, path);
  } catch (const header::IoError& error) {
    return path + ": " + error.what();
  }
}

SiblingAnswer AgreeingSiblings(const std::string& path) {
  const std::string folder_path = FolderOf(path);
  platform::Folder folder;
  std::vector<platform::FolderEntry> entries;
  platform::ErrorCode error = platform::Folder::Open(folder_path, true, folder);
  if (error == 0) error = folder.List(entries);
  if (error != 0) return {std::nullopt, "its folder cannot be read: " + header::IoErrorText(error)};

  // The file itself may stand in its folder under a second name (a link).
  const std::optional<platform::FileId> own_id = IdOf(path);
  std::vector<Reference> healthy;
  std::size_t read = 0;
  for (const std::string& name : RecordingNames(entries, NameOf(path))) {
    if (read == kMostSiblingsRead) break;
    const std::string sibling = platform::JoinPath(folder_path, name);
    if (own_id && IdOf(sibling) == own_id) continue;
    ++read;
    auto answer = ReadReference(sibling);
    if (auto* reference = std::get_if<Reference>(&answer)) healthy.push_back(std::move(*reference));
  }
  return Agreement(healthy, read);
}

std::string FolderOf(const std::string& path) {
  const std::size_t last = path.find_last_of(kSeparators);
  if (last == std::string::npos) return HasDrive(path) ? path.substr(0, 2) + "." : ".";
  // A file at a root keeps the root's separator: "/" and "C:\" name the root, "" and "C:" do not.
  const std::size_t root = HasDrive(path) ? 2 : 0;
  return path.substr(0, last == root ? last + 1 : last);
}

}  // namespace rebuild
