// The correction on a file holding the input. Whatever the bytes, it may change nothing but the
// RIFF size (bytes 4..7), the size field of the data chunk it found (the 4 bytes before the
// data) and, in an RF64/BW64 file, ds64's three sizes (bytes 20..43), and only to sound values:
// the stated data size stands where the RIFF chunk is whole or chunks, zero bytes and a tag fill
// the file behind it, and otherwise the data never ends inside or past the INFO list it found,
// nor inside known chunks that end the file. The file keeps its length; a dry run changes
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

bool AllZero(const Bytes& file, std::uint64_t from, std::uint64_t to) {
  return std::all_of(file.begin() + static_cast<std::ptrdiff_t>(from),
                     file.begin() + static_cast<std::ptrdiff_t>(to), [](std::uint8_t b) { return b == 0; });
}

// Written here again from the rules, apart from the correction's code, and as plainly as can
// be: a chain is walked forwards from each place, whatever it costs.

// Where an ID3v1 tag that ends the file starts, or the file's size.
std::uint64_t TagAt(const Bytes& file) {
  const std::uint64_t size = file.size();
  return size >= 128 && std::equal(file.end() - 128, file.end() - 125, "TAG") ? size - 128 : size;
}

// Only zero bytes, then possibly the tag, from `at` on.
bool NeverAudioFrom(const Bytes& file, std::uint64_t at) {
  if (at > file.size()) return false;
  if (AllZero(file, at, file.size())) return true;
  return at <= TagAt(file) && AllZero(file, at, TagAt(file));
}

const char* const kKnown[] = {
    "fmt ", "LIST", "cue ", "smpl", "inst", "fact", "plst", "DISP", "JUNK", "junk", "PAD ", "FLLR",
    "bext", "iXML", "axml", "cart", "umid", "levl", "qlty", "mext", "link", "chna", "bxml", "sxml",
    "dbmd", "acid", "_PMX", "id3 ", "ID3 ", "PEAK", "guan"};

bool KnownAt(const Bytes& file, std::uint64_t at) {
  for (const char* id : kKnown)
    if (std::equal(id, id + 4, file.begin() + static_cast<std::ptrdiff_t>(at))) return true;
  return false;
}

struct Walked {
  int chunks = 0;
  std::uint64_t end = 0, unpadded_end = 0;
  bool too_long = false;
  std::vector<std::uint64_t> starts;
};

// Whole chunks with printable identifiers from `from`, each ending by `limit`; the header at
// `sized_at` has the size `sized`. Behind an odd chunk the padded place, unless no whole chunk
// starts there and one starts right behind the data.
Walked Walk(const Bytes& file, std::uint64_t from, std::uint64_t limit, std::uint64_t sized_at = UINT64_MAX,
            std::uint64_t sized = 0) {
  const auto size_at = [&](std::uint64_t at) -> std::uint64_t { return at == sized_at ? sized : Le32(file, at + 4); };
  const auto whole = [&](std::uint64_t at) {
    return at + 8 <= limit && PrintableAt(file, at) && size_at(at) <= limit - at - 8;
  };
  Walked w;
  w.end = w.unpadded_end = from;
  std::uint64_t at = from;
  while (whole(at)) {
    if (w.chunks == 1024) {
      w.too_long = true;
      break;
    }
    w.starts.push_back(at);
    ++w.chunks;
    const std::uint64_t n = size_at(at);
    w.unpadded_end = at + 8 + n;
    at = w.unpadded_end;
    if (n % 2 == 1) at = whole(at + 1) || !whole(at) ? at + 1 : at;
    w.end = std::min(at, limit);
  }
  return w;
}

// Known chunks chain from `p` to bytes that are never audio (or the end, the last pad byte
// possibly missing). Behind an odd chunk the padded place, unless the chain only goes on right
// behind the data.
bool KnownChainFrom(const Bytes& file, std::uint64_t p, std::vector<int>& memo) {
  const std::uint64_t size = file.size();
  const std::uint64_t zeros = [&] {
    std::uint64_t z = TagAt(file);
    while (z > 0 && file[z - 1] == 0) --z;
    return z;
  }();
  const auto goes_on = [&](std::uint64_t at, auto& self) -> bool {
    if (at == size || (at >= zeros && at <= TagAt(file))) return true;
    if (at >= zeros || at + 8 > size) return false;
    if (memo[at] >= 0) return memo[at] == 1;
    bool chains = false;
    if (KnownAt(file, at) && Le32(file, at + 4) <= size - at - 8) {
      const std::uint64_t n = Le32(file, at + 4);
      const std::uint64_t unpadded = at + 8 + n;
      if (n % 2 == 0) {
        chains = self(unpadded, self);
      } else {
        chains = self(unpadded + 1, self) || unpadded + 1 == size + 1 || self(unpadded, self);
      }
    }
    memo[at] = chains ? 1 : 0;
    return chains;
  };
  if (p + 8 > size || !KnownAt(file, p)) return false;
  return goes_on(p, goes_on) && !(p == size);
}

// The first place an even distance behind the data offset, in the last MiB in front of the bytes
// that end the file and are never audio, from which known chunks chain to them.
std::optional<std::uint64_t> KnownChunksAtEnd(const Bytes& file, std::uint64_t data_offset) {
  std::uint64_t zeros = TagAt(file);
  while (zeros > data_offset && file[zeros - 1] == 0) --zeros;
  std::vector<int> memo(file.size() + 1, -1);
  for (std::uint64_t p = data_offset; p + 8 <= file.size() && p < zeros; p += 2) {
    if (zeros - p <= 1024 * 1024 && KnownChainFrom(file, p, memo)) return p;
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

  // A RIFF size is either the file size less 8, or one that states a whole RIFF chunk.
  if (riff_changed) FUZZ_CHECK(riff_size(after) == size - 8);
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
    // The stated size stands where the RIFF chunk is whole as stated, or only chunks, zero bytes
    // or a tag follow it, or it reaches the end exactly (a list that ends the file inside it
    // aside); an odd size's pad byte never becomes audio.
    const std::uint64_t stated = data_size(before);
    const bool fits = stated <= size - data_offset;
    const std::uint64_t stated_end = fits ? data_offset + stated + stated % 2 : UINT64_MAX;
    const std::uint64_t riff_end = 8 + riff_size(before);
    const Walked riff_chain = riff_end <= size ? Walk(before, 12, riff_end, data_offset - 8, stated) : Walked{};
    const bool riff_whole =
        !wide && stated > 0 && riff_end <= size && !riff_chain.too_long &&
        (riff_chain.end == riff_end || riff_chain.unpadded_end == riff_end) &&
        std::count(riff_chain.starts.begin(), riff_chain.starts.end(), data_offset - 8) == 1 &&
        NeverAudioFrom(before, riff_end);
    const Walked behind = fits ? Walk(before, data_offset - 8, size, data_offset - 8, stated) : Walked{};
    const bool chunks_behind =
        behind.chunks > 1 && !behind.too_long &&
        (NeverAudioFrom(before, behind.end) || NeverAudioFrom(before, behind.unpadded_end));
    const bool nothing_behind =
        behind.chunks == 1 && (behind.end == size || behind.end == TagAt(before) ||
                               behind.unpadded_end == size || behind.unpadded_end == TagAt(before));
    const bool padding_behind = fits && stated > 0 && stated_end <= size &&
                                [&](std::uint64_t to) { return to - stated_end <= 64 * 1024 && AllZero(before, stated_end, to); }(
                                    AllZero(before, stated_end, size) ? size : TagAt(before));
    const bool to_the_end = fits && (data_offset + stated == size || stated_end == size);
    const bool holds = fits && (data_offset + stated == size || (stated_end <= size && (riff_whole || chunks_behind || nothing_behind || padding_behind)));
    const auto known_at = KnownChunksAtEnd(before, data_offset);
    if (holds && !(to_the_end && info > 0)) {
      FUZZ_CHECK(written == stated);
    } else if (known_at && *known_at <= data_end) {  // chunks of known kinds end the audio...
      FUZZ_CHECK(data_end == *known_at);
    } else if (info > 0 && HasWholeList(before, data_end, static_cast<std::uint64_t>(info), true)) {
      // ...or the INFO list...
    } else {  // ...or the end of the file, less a tag
      FUZZ_CHECK(data_end == TagAt(before) || data_end == size);
    }
    // A sound file keeps every byte: it is not even written.
    if (riff_whole && !(to_the_end && info > 0)) FUZZ_CHECK(after == before);
    // The list the INFO label shows is whole and lies behind the audio.
    if (info > 0) FUZZ_CHECK(HasWholeList(before, data_end, static_cast<std::uint64_t>(info), false));
  }

  // Whatever the first correction did, a second one writes nothing new.
  Correct(file.path(), CorrectionMode::kWriteUnsynced);
  FUZZ_CHECK(file.Read() == after);
  return 0;
}
