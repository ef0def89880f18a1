// The correction on a file holding the input. Whatever the bytes, it may change nothing but the
// RIFF size (bytes 4..7), the size field of the data chunk it found (the 4 bytes before the
// data) and, in an RF64/BW64 file, ds64's three sizes (bytes 20..43), and only to sound values:
// the stated data size stands where chunks fill the file behind it, and otherwise the data never
// ends inside or past the INFO list it found, nor inside known chunks that end the file. The file keeps its length; a dry run changes
// nothing and reaches the same result; a second correction writes the same bytes again.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "chunkio/ds64.h"
#include "chunkio/fourcc.h"
#include "fuzz/fuzz_support.h"
#include "header/captions.h"
#include "header/correction.h"
#include "header/errors.h"
#include "header/header_view.h"

namespace {

using fuzzing::Bytes;
using header::CorrectionMode;
using header::ValueLabel;

struct Outcome {
  bool corrected = false;
  std::optional<std::string> io_error;  // the text of an IoError that left the command
  header::MemoryView view;
};

Outcome Correct(const std::string& path, CorrectionMode mode) {
  Outcome outcome{false, std::nullopt, header::MemoryView(path)};
  try {
    outcome.corrected = header::CorrectFile(outcome.view, mode);
  } catch (const header::IoError& error) {
    outcome.io_error = error.what();
  }
  // Anything else (ConvertError above all: every caption is computed, so each must parse back)
  // leaves this function and ends the run as a crash.
  return outcome;
}

std::uint32_t Le32(const Bytes& bytes, std::size_t at) { return chunkio::LoadLe32(&bytes[at]); }
std::uint64_t Le64(const Bytes& bytes, std::size_t at) { return chunkio::LoadLe64(&bytes[at]); }

bool PrintableAt(const Bytes& file, std::uint64_t at) {
  for (std::size_t i = 0; i < 4; ++i)
    if (file[at + i] < 0x20 || file[at + i] > 0x7E) return false;
  return true;
}

bool ZerosFrom(const Bytes& file, std::uint64_t at) {
  if (file.size() - at > 64 * 1024) return false;
  for (std::uint64_t i = at; i < file.size(); ++i)
    if (file[i] != 0) return false;
  return true;
}

// Written here again from the rules, apart from the correction's code. Whole chunks from `from`
// chain to the end of the file (the last pad byte may be missing), or to at most 64 KiB of zero
// bytes; `known` chunks only and at least one of them, or any printable ones, at most 1024.
bool ChunksFillToEnd(const Bytes& file, std::uint64_t from, bool known) {
  std::uint64_t at = from;
  for (int n = 0; known || n < 1024; ++n) {
    if (at == file.size() || ((!known || n > 0) && ZerosFrom(file, at))) return known ? n > 0 : true;
    if (at + 8 > file.size() || !PrintableAt(file, at)) return false;
    if (known) {
      static const char* const kKnown[] = {
          "fmt ", "LIST", "cue ", "smpl", "inst", "fact", "plst", "DISP", "JUNK", "junk",
          "PAD ", "FLLR", "bext", "iXML", "axml", "cart", "umid", "levl", "qlty", "mext",
          "link", "chna", "bxml", "sxml", "dbmd", "acid", "_PMX", "id3 ", "ID3 ", "PEAK"};
      bool listed = false;
      for (const char* id : kKnown) listed = listed || std::equal(id, id + 4, file.begin() + at);
      if (!listed) return false;
    }
    const std::uint64_t end = at + 8 + Le32(file, at + 4);
    if (end == file.size()) return true;
    if (end > file.size()) return false;
    at = end + (end - at) % 2;
  }
  return at == file.size() || ZerosFrom(file, at);
}

// The first start of known chunks that fill the end, in the last MiB, an even distance behind
// the data offset.
std::optional<std::uint64_t> KnownChunksAtEnd(const Bytes& file, std::uint64_t data_offset) {
  constexpr std::uint64_t kWindow = 1024 * 1024;
  for (std::uint64_t p = data_offset; p + 8 <= file.size(); p += 2) {
    if (file.size() - p <= kWindow && ChunksFillToEnd(file, p, true)) return p;
  }
  return std::nullopt;
}

// A LIST "INFO" of `whole` bytes (header included) at `from` exactly, or at or after it when
// `exactly` is false, and wholly in the file.
// A list whose size field is below 4 does not even hold its type code; it is taken as it comes
// (its header and type code in the file), see tests/roundtrip/fuzz_findings_test.cpp.
bool HasWholeList(const Bytes& file, std::uint64_t from, std::uint64_t whole, bool exactly) {
  if (whole < 8) return false;
  const std::uint64_t extent = std::max<std::uint64_t>(whole, 12);
  for (std::uint64_t at = from; at + extent <= file.size() && (!exactly || at == from); ++at) {
    if (Le32(file, at) == chunkio::kList && Le32(file, at + 4) + std::uint64_t{8} == whole &&
        Le32(file, at + 8) == chunkio::kInfo)
      return true;
  }
  return false;
}

bool SameResult(const Outcome& a, const Outcome& b) {
  if (a.corrected != b.corrected || a.io_error != b.io_error) return false;
  // A dry run words its refusal as what would be written, the command as what was.
  const auto as_written = [](std::vector<std::string> dialogs) {
    for (std::string& text : dialogs)
      if (text == header::refusal::kNoDataChunkDryRun) text = header::refusal::kNoDataChunk;
    return dialogs;
  };
  if (as_written(a.view.Dialogs()) != as_written(b.view.Dialogs())) return false;
  for (ValueLabel label : header::kAllValueLabels)
    if (a.view.Caption(label) != b.view.Caption(label)) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzzing::ScratchFile& file = fuzzing::Scratch();
  const Bytes before(data, data + size);
  file.Write(data, size);

  const Outcome dry = Correct(file.path(), CorrectionMode::kDryRun);
  FUZZ_CHECK(file.Read() == before);

  const Outcome done = Correct(file.path(), CorrectionMode::kWriteUnsynced);
  const Bytes after = file.Read();
  FUZZ_CHECK(after.size() == before.size());
  FUZZ_CHECK(SameResult(dry, done));
  FUZZ_CHECK(done.corrected == done.view.Dialogs().empty() || done.io_error.has_value());
  FUZZ_CHECK(!(done.corrected && done.io_error));

  // Where the data size field is: 4 bytes before the data the second analysis found.
  std::uint64_t data_offset = 0;
  const std::string offset_caption = done.view.Caption(ValueLabel::kOffsetData);
  if (offset_caption != header::kInitialCaption) data_offset = header::ParseCaption(offset_caption);
  const bool data_field = data_offset >= 20 && data_offset <= size;

  // RF64 and BW64 keep their sizes in ds64, 64 bits each, behind 0xFFFFFFFF in the fields.
  const bool wide = size >= 44 && chunkio::IsWideForm(Le32(before, 0));
  const auto in_riff_field = [&](std::size_t i) {
    return (i >= 4 && i < 8) || (wide && i >= chunkio::kDs64RiffSizeOffset && i < chunkio::kDs64DataSizeOffset);
  };
  const auto in_data_field = [&](std::size_t i) {
    return (data_field && i + 4 >= data_offset && i < data_offset) ||
           (wide && i >= chunkio::kDs64DataSizeOffset && i < chunkio::kDs64TableLengthOffset);
  };
  bool riff_changed = false;
  bool data_changed = false;
  for (std::size_t i = 0; i < size; ++i) {
    if (after[i] == before[i]) continue;
    FUZZ_CHECK(in_riff_field(i) || in_data_field(i));
    (in_riff_field(i) ? riff_changed : data_changed) = true;
  }
  const auto riff_size = [&](const Bytes& b) -> std::uint64_t {
    return wide ? Le64(b, chunkio::kDs64RiffSizeOffset) : Le32(b, 4);
  };
  const auto data_size = [&](const Bytes& b) -> std::uint64_t {
    const std::uint32_t field = Le32(b, data_offset - 4);
    return wide && field == chunkio::kSizeInDs64 ? Le64(b, chunkio::kDs64DataSizeOffset) : field;
  };

  // Declined before writing: not RIFF, not WAVE, too short; or an I/O error before the writes.
  const std::vector<std::string>& dialogs = done.view.Dialogs();
  if (!dialogs.empty() && (dialogs[0] == header::refusal::kNotRiff ||
                           dialogs[0] == header::refusal::kNotWave ||
                           dialogs[0] == header::refusal::kTooShort))
    FUZZ_CHECK(after == before);
  if (done.io_error) FUZZ_CHECK(after == before);

  if (riff_changed || done.corrected) FUZZ_CHECK(riff_size(after) == size - 8);
  if (wide && (riff_changed || done.corrected)) FUZZ_CHECK(Le32(after, 4) == chunkio::kSizeInDs64);
  if (data_changed) FUZZ_CHECK(done.corrected);
  if (done.corrected) {
    FUZZ_CHECK(data_field);
    // The field belongs to a chunk named "data".
    FUZZ_CHECK(Le32(before, data_offset - 8) == chunkio::kData);
    if (wide) FUZZ_CHECK(Le32(after, data_offset - 4) == chunkio::kSizeInDs64);
    const std::uint64_t written = data_size(after);
    FUZZ_CHECK(written <= size - data_offset);
    const std::uint64_t data_end = data_offset + written;
    const std::int64_t info = header::ParseCaption(done.view.Caption(ValueLabel::kInfoChunk));
    FUZZ_CHECK(info >= 0);
    // The stated size stands where nothing or chunks fill the file behind it; an odd size's pad
    // byte never becomes audio.
    const std::uint64_t stated = data_size(before);
    const bool fits = stated <= size - data_offset;
    const std::uint64_t stated_end = fits ? data_offset + stated + stated % 2 : UINT64_MAX;
    const bool nothing_behind = fits && (stated_end == size || data_offset + stated == size);
    const bool chunks_behind = !nothing_behind && stated_end < size && ChunksFillToEnd(before, stated_end, false);
    const auto known_at = KnownChunksAtEnd(before, data_offset);
    if (chunks_behind || (nothing_behind && info == 0)) {
      FUZZ_CHECK(written == stated);
    } else if (known_at && *known_at <= data_end) {  // chunks of known kinds end the audio...
      FUZZ_CHECK(data_end == *known_at);
    } else if (info > 0) {  // ...or the INFO list...
      FUZZ_CHECK(HasWholeList(before, data_end, static_cast<std::uint64_t>(info), true));
    } else {  // ...or the end of the file
      FUZZ_CHECK(data_end == size);
    }
    // A sound file keeps every byte.
    if (!wide && (chunks_behind || (nothing_behind && info == 0)) && Le32(before, 4) == size - 8)
      FUZZ_CHECK(after == before);
    // The list the INFO label shows is whole and lies behind the audio.
    if (info > 0) FUZZ_CHECK(HasWholeList(before, data_end, static_cast<std::uint64_t>(info), false));
  }

  // Whatever the first correction did, a second one writes nothing new.
  Correct(file.path(), CorrectionMode::kWriteUnsynced);
  FUZZ_CHECK(file.Read() == after);
  return 0;
}
