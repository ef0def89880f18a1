#include "rebuild/survivors.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <initializer_list>
#include <span>
#include <string>

#include "chunkio/fourcc.h"
#include "chunkio/next_chunk.h"

namespace rebuild {
namespace {

using chunkio::FOURCC;
using chunkio::kChunkHeaderBytes;

constexpr FOURCC kBext = chunkio::MakeFourCC('b', 'e', 'x', 't');
constexpr FOURCC kIxml = chunkio::MakeFourCC('i', 'X', 'M', 'L');

// Where a wave file's first chunk starts, behind "RIFF", its size and "WAVE": the chain of a
// file whose first bytes alone are lost still starts there.
constexpr std::size_t kFirstChunkAt = 12;

// The least a format chunk holds: a plain record.
constexpr std::uint32_t kLeastFormatBytes = 16;

// The broadcast extension's fixed fields in front of its coding history: description 256,
// originator 32, its reference 32, date 10, time 8, time reference 8, version 2, UMID 64,
// loudness 10 and reserved 180 bytes.
constexpr std::size_t kBextFixedBytes = 602;

constexpr std::size_t kNone = SIZE_MAX;

// The file's first bytes, as one read gave them.
struct Window {
  std::vector<std::uint8_t> bytes;
  std::uint64_t file_size = 0;

  bool HasHeaderAt(std::uint64_t at) const {
    return at <= bytes.size() && bytes.size() - at >= kChunkHeaderBytes;
  }
  FOURCC IdAt(std::size_t at) const { return chunkio::LoadLe32(&bytes[at]); }
  std::uint32_t SizeAt(std::size_t at) const { return chunkio::LoadLe32(&bytes[at + 4]); }
  // The size stated at `at` ends within the file.
  bool FitsFile(std::size_t at) const { return SizeAt(at) <= file_size - at - kChunkHeaderBytes; }
  bool PrintableIdAt(std::uint64_t at) const {
    return HasHeaderAt(at) && chunkio::IsPrintableFourCC(IdAt(static_cast<std::size_t>(at)));
  }
};

Window ReadWindow(const chunkio::ByteSource& file) {
  Window window;
  window.bytes.resize(static_cast<std::size_t>(std::min(file.Size(), kSurvivorWindow)));
  window.bytes.resize(file.ReadAt(0, window.bytes));
  window.file_size = std::max<std::uint64_t>(file.Size(), window.bytes.size());
  return window;
}

// The first place at or after `from` where the window holds a header with identifier `id`.
std::size_t NextHeader(const Window& window, FOURCC id, std::size_t from) {
  for (std::size_t at = from; window.HasHeaderAt(at); ++at)
    if (window.IdAt(at) == id) return at;
  return kNone;
}

// The first whole format chunk whose record is readable; else the format tag of the first whole
// one that is not (compressed or unknown samples).
std::optional<SurvivingFormat> FindFormat(const Window& window, std::optional<std::uint16_t>& unreadable_tag) {
  for (std::size_t at = NextHeader(window, chunkio::kFmt, 0); at != kNone;
       at = NextHeader(window, chunkio::kFmt, at + 1)) {
    const std::uint32_t size = window.SizeAt(at);
    const std::size_t held = window.bytes.size() - at - kChunkHeaderBytes;
    if (size < kLeastFormatBytes || size > kMostFormatRecordBytes || size > held) continue;
    const auto record = std::span(window.bytes).subspan(at + kChunkHeaderBytes, size);
    if (const std::optional<StreamFormat> format = ReadFormatRecord(record))
      return SurvivingFormat{{record.begin(), record.end()}, at, *format};
    if (!unreadable_tag) unreadable_tag = static_cast<std::uint16_t>(record[0] | record[1] << 8);
  }
  return std::nullopt;
}

// The data header that a chain of whole chunks from `from` leads to; kNone when the chain
// breaks first.
std::size_t DataBehindChain(const Window& window, std::size_t from) {
  std::uint64_t at = from;
  while (window.HasHeaderAt(at)) {
    const auto here = static_cast<std::size_t>(at);
    if (window.IdAt(here) == chunkio::kData) return here;
    if (!chunkio::IsWholeChunkHeader(&window.bytes[here], at, window.file_size)) return kNone;
    at = chunkio::NextChunkAt(at + kChunkHeaderBytes, window.SizeAt(here),
                              [&](std::uint64_t place) { return window.PrintableIdAt(place); });
  }
  return kNone;
}

// Without a chain, a data header is taken on weaker signs. Text chunks (a broadcast
// description, an iXML document) may hold the word "data", so the header must stand where
// chunks do, at an even offset, and state a size a data chunk has: 0 or 0xFFFFFFFF as a
// recorder cut off or writing to a pipe leaves them, or one that ends within the file. The
// four letters that follow "data" in a text read as a size of hundreds of megabytes at least,
// which a short file does not hold; the chain, tried first, also serves longer ones.
std::size_t FirstPlausibleData(const Window& window) {
  for (std::size_t at = NextHeader(window, chunkio::kData, 0); at != kNone;
       at = NextHeader(window, chunkio::kData, at + 1)) {
    const std::uint32_t size = window.SizeAt(at);
    if (at % 2 == 0 && (size == 0 || size == 0xFFFF'FFFF || window.FitsFile(at))) return at;
  }
  return kNone;
}

std::optional<SurvivingData> FindData(const Window& window, std::initializer_list<std::size_t> chain_starts) {
  std::size_t found = kNone;
  for (const std::size_t start : chain_starts)
    if (start != kNone) found = std::min(found, DataBehindChain(window, start));
  if (found == kNone) found = FirstPlausibleData(window);
  if (found == kNone) return std::nullopt;
  return SurvivingData{found, found + kChunkHeaderBytes, window.SizeAt(found)};
}

// A chunk of text: where its header is, and its text behind `skip` bytes of other fields, as
// far as the chunk and the window hold it, up to a zero byte that ends the text.
struct TextChunk {
  std::size_t at = kNone;
  std::string_view text;
};

TextChunk FindTextChunk(const Window& window, FOURCC id, std::size_t skip) {
  for (std::size_t at = NextHeader(window, id, 0); at != kNone; at = NextHeader(window, id, at + 1)) {
    const std::uint32_t size = window.SizeAt(at);
    if (size < skip || !window.FitsFile(at)) continue;
    const std::size_t begin = std::min(at + kChunkHeaderBytes + skip, window.bytes.size());
    const std::size_t end = std::min<std::uint64_t>(std::uint64_t{at} + kChunkHeaderBytes + size, window.bytes.size());
    std::string_view text(reinterpret_cast<const char*>(window.bytes.data()) + begin, end - begin);
    return {at, text.substr(0, text.find('\0'))};
  }
  return {};
}

std::string_view Trim(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r\n";
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

template <typename Number>
std::optional<Number> ParseDecimal(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  const std::string_view digits = Trim(*text);
  Number value{};
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [&](char x, char y) { return lower(x) == lower(y); });
}

std::optional<Encoding> IntegerPcmOfBits(std::optional<std::uint16_t> bits) {
  if (!bits) return std::nullopt;
  switch (*bits) {
    case 8: return Encoding::kU8;  // a wave file's 8-bit samples are unsigned
    case 16: return Encoding::kS16;
    case 24: return Encoding::kS24;
    // 32 bits are float as often as integer (a writer that converts to float keeps "A=PCM"),
    // and neither a coding history nor iXML says which: the sound or another source tells.
    default: return std::nullopt;
  }
}

std::optional<std::uint32_t> Rate(std::optional<std::string_view> text) {
  const std::optional<std::uint32_t> rate = ParseDecimal<std::uint32_t>(text);
  return rate && *rate > 0 ? rate : std::nullopt;
}

std::optional<std::uint16_t> ChannelCount(std::optional<std::uint16_t> count) {
  return count && *count >= 1 && *count <= kMostChannels ? count : std::nullopt;
}

// One step of a coding history: "A=PCM,F=48000,W=24,M=stereo,T=free text".
struct HistoryStep {
  std::optional<std::string_view> algorithm, frequency, word_length, mode;
};

HistoryStep ReadStep(std::string_view line) {
  HistoryStep step;
  for (;;) {
    const std::size_t comma = line.find(',');
    const std::string_view field = Trim(line.substr(0, comma));
    if (field.size() >= 2 && field[1] == '=') {
      const std::string_view value = field.substr(2);
      switch (field[0]) {
        case 'A': case 'a': step.algorithm = value; break;
        case 'F': case 'f': step.frequency = value; break;
        case 'W': case 'w': step.word_length = value; break;
        case 'M': case 'm': step.mode = value; break;
        // T= is free text to the line's end: its commas and its "F=" are no fields.
        case 'T': case 't': return step;
        default: break;
      }
    }
    if (comma == std::string_view::npos) return step;
    line.remove_prefix(comma + 1);
  }
}

std::optional<std::uint16_t> ChannelsOfMode(std::optional<std::string_view> mode) {
  if (!mode) return std::nullopt;
  const std::string_view name = Trim(*mode);
  if (SameIgnoringCase(name, "mono")) return 1;
  for (const std::string_view two : {"stereo", "dual-mono", "joint-stereo"})
    if (SameIgnoringCase(name, two)) return 2;
  return std::nullopt;
}

// The text between <name> and </name>, the first time the document holds both.
std::optional<std::string_view> ElementText(std::string_view xml, std::string_view name) {
  const std::string open = "<" + std::string(name) + ">";
  const std::string close = "</" + std::string(name) + ">";
  const std::size_t start = xml.find(open);
  if (start == std::string_view::npos) return std::nullopt;
  const std::size_t body = start + open.size();
  const std::size_t end = xml.find(close, body);
  if (end == std::string_view::npos) return std::nullopt;
  return xml.substr(body, end - body);
}

// XML writers may escape a coding history's line ends as character references.
std::string WithLineEnds(std::string_view text) {
  std::string out;
  while (!text.empty()) {
    bool line_end = false;
    for (const std::string_view reference : {"&#13;", "&#10;", "&#xD;", "&#xA;", "&#xd;", "&#xa;"}) {
      if (text.starts_with(reference)) {
        text.remove_prefix(reference.size());
        line_end = true;
        break;
      }
    }
    if (line_end) {
      out += '\n';
    } else {
      out += text.front();
      text.remove_prefix(1);
    }
  }
  return out;
}

void FillGaps(PartialFormat& partial, const PartialFormat& other) {
  if (!partial.encoding) partial.encoding = other.encoding;
  if (!partial.rate) partial.rate = other.rate;
  if (!partial.channels) partial.channels = other.channels;
}

}  // namespace

PartialFormat ReadCodingHistory(std::string_view history) {
  // Each step of the signal's history is a line, the latest last; the file's own stream is
  // the latest that states a sampling frequency (a later line may only note a check).
  std::optional<HistoryStep> latest;
  while (!history.empty()) {
    const std::size_t end = history.find_first_of("\r\n");
    const HistoryStep step = ReadStep(history.substr(0, end));
    if (step.frequency) latest = step;
    if (end == std::string_view::npos) break;
    history.remove_prefix(end + 1);
  }
  PartialFormat partial;
  if (!latest) return partial;
  partial.rate = Rate(latest->frequency);
  if (latest->algorithm && SameIgnoringCase(Trim(*latest->algorithm), "PCM"))
    partial.encoding = IntegerPcmOfBits(ParseDecimal<std::uint16_t>(latest->word_length));
  partial.channels = ChannelsOfMode(latest->mode);
  return partial;
}

PartialFormat ReadIxml(std::string_view xml) {
  PartialFormat partial;
  partial.rate = Rate(ElementText(xml, "FILE_SAMPLE_RATE"));
  const std::optional<std::uint16_t> bits = ParseDecimal<std::uint16_t>(ElementText(xml, "AUDIO_BIT_DEPTH"));
  partial.encoding = IntegerPcmOfBits(bits);
  partial.channels = ChannelCount(ParseDecimal<std::uint16_t>(ElementText(xml, "TRACK_COUNT")));
  if (const std::optional<std::string_view> history = ElementText(xml, "BWF_CODING_HISTORY"))
    FillGaps(partial, ReadCodingHistory(WithLineEnds(*history)));
  return partial;
}

Survivors FindSurvivors(const chunkio::ByteSource& file) {
  const Window window = ReadWindow(file);
  Survivors found;
  found.fmt = FindFormat(window, found.unreadable_format_tag);
  if (found.fmt) found.unreadable_format_tag.reset();
  const TextChunk bext = FindTextChunk(window, kBext, kBextFixedBytes);
  const TextChunk ixml = FindTextChunk(window, kIxml, 0);
  found.bext = ReadCodingHistory(bext.text);
  found.ixml = ReadIxml(ixml.text);
  const std::size_t fmt_at = found.fmt ? static_cast<std::size_t>(found.fmt->chunk_offset) : kNone;
  found.data = FindData(window, {kFirstChunkAt, fmt_at, bext.at, ixml.at});
  return found;
}

}  // namespace rebuild
