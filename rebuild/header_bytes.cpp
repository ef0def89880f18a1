#include "rebuild/header_bytes.h"

#include <algorithm>

#include "chunkio/chunk_reader.h"
#include "header/audio_extent.h"

namespace rebuild {
namespace {

constexpr std::uint64_t kChunkHeader = 8;
constexpr std::uint64_t kRiffHead = 12;  // "RIFF", its size, "WAVE"

void Put(std::vector<std::uint8_t>& out, std::size_t at, const char (&id)[5]) {
  std::copy(id, id + 4, out.begin() + static_cast<std::ptrdiff_t>(at));
}
void Put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint64_t value) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t Le32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 | std::uint32_t{bytes[at + 2]} << 16 |
         std::uint32_t{bytes[at + 3]} << 24;
}

bool PrintableId(std::span<const std::uint8_t> bytes, std::size_t at) {
  return std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at + 4),
                     [](std::uint8_t c) { return c >= 0x20 && c <= 0x7E; });
}

// Whole chunks from byte 12 to the data header in the last 8 bytes of `present`, a format chunk
// holding `record` among them.
bool ChunksSurvive(std::span<const std::uint8_t> record, std::span<const std::uint8_t> present) {
  if (present.size() < kRiffHead + kChunkHeader) return false;
  const std::uint64_t data_header = present.size() - kChunkHeader;
  bool holds_record = false;
  std::uint64_t at = kRiffHead;
  while (at + kChunkHeader <= data_header) {
    const auto here = static_cast<std::size_t>(at);
    if (!PrintableId(present, here)) return false;
    const std::uint64_t size = Le32(present, here + 4);
    const std::uint64_t next = at + kChunkHeader + size + size % 2;
    if (next > data_header) return false;
    const auto data = present.subspan(here + kChunkHeader, static_cast<std::size_t>(size));
    if (std::equal(present.begin() + here, present.begin() + here + 4, "fmt ") &&
        std::equal(data.begin(), data.end(), record.begin(), record.end()))
      holds_record = true;
    at = next;
  }
  return at == data_header && holds_record;
}

std::uint64_t FmtChunkBytes(std::size_t record_size) { return kChunkHeader + record_size + record_size % 2; }

// A header, then the file from `from` on.
class WithHeader final : public chunkio::ByteSource {
 public:
  WithHeader(const chunkio::ByteSource& file, std::span<const std::uint8_t> header, std::uint64_t from)
      : file_(file), header_(header), from_(from) {}

  std::uint64_t Size() const override { return header_.size() + (file_.Size() - std::min(from_, file_.Size())); }
  std::size_t ReadAt(std::uint64_t position, std::span<std::uint8_t> buffer) const override {
    std::size_t done = 0;
    if (position < header_.size()) {
      done = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), header_.size() - position));
      std::copy_n(header_.begin() + static_cast<std::ptrdiff_t>(position), done, buffer.begin());
    }
    if (done == buffer.size()) return done;
    return done + file_.ReadAt(FileAt(position + done), buffer.subspan(done));
  }
  std::uint64_t NextDataAt(std::uint64_t position) const override {
    if (position < header_.size()) return position;
    return file_.NextDataAt(FileAt(position)) - from_ + header_.size();
  }

 private:
  std::uint64_t FileAt(std::uint64_t position) const { return position - header_.size() + from_; }

  const chunkio::ByteSource& file_;
  std::span<const std::uint8_t> header_;
  std::uint64_t from_;
};

}  // namespace

std::uint64_t SmallestHeader(std::size_t record_size) {
  return kRiffHead + FmtChunkBytes(record_size) + kChunkHeader;
}

bool HeaderFits(std::size_t record_size, std::uint64_t audio_offset) {
  const std::uint64_t smallest = SmallestHeader(record_size);
  return audio_offset == smallest || (audio_offset >= smallest + kChunkHeader && audio_offset % 2 == 0);
}

std::optional<std::vector<std::uint8_t>> HeaderBytes(std::span<const std::uint8_t> record,
                                                     std::span<const std::uint8_t> present,
                                                     std::uint32_t riff_size, std::uint32_t data_size) {
  std::vector<std::uint8_t> header(present.begin(), present.end());
  const bool keep_chunks = ChunksSurvive(record, present);
  if (!keep_chunks && !HeaderFits(record.size(), present.size())) return std::nullopt;
  Put(header, 0, "RIFF");
  Put32(header, 4, riff_size);
  Put(header, 8, "WAVE");
  if (keep_chunks) {
    Put32(header, header.size() - 4, data_size);
    return header;
  }
  Put(header, 12, "fmt ");
  Put32(header, 16, record.size());
  std::copy(record.begin(), record.end(), header.begin() + 20);
  std::size_t at = 20 + record.size();
  if (record.size() % 2) header[at++] = 0;
  const std::size_t data_header = header.size() - kChunkHeader;
  if (at < data_header) {
    Put(header, at, "JUNK");
    Put32(header, at + 4, data_header - at - kChunkHeader);
  }
  Put(header, data_header, "data");
  Put32(header, data_header + 4, data_size);
  return header;
}

std::uint64_t MeasureRebuiltAudio(const chunkio::ByteSource& file, std::span<const std::uint8_t> record,
                                  std::uint64_t audio_start) {
  // The smallest header: the rules look at the audio and what follows it, and at nothing in
  // front of it but the data chunk's header. Sizes as a recorder cut off leaves them: the RIFF
  // chunk open to the end, no audio counted.
  const std::vector<std::uint8_t> room(SmallestHeader(record.size()));
  const std::vector<std::uint8_t> header = *HeaderBytes(record, room, 0xFFFFFFFF, 0);
  const WithHeader rebuilt(file, header, audio_start);
  chunkio::ChunkReader reader(rebuilt);
  const chunkio::MMCKINFO form = chunkio::DescendIntoWaveForm(reader);
  chunkio::MMCKINFO data{};
  data.ckid = chunkio::kData;
  if (reader.Descend(data, &form, chunkio::MMIO_FINDCHUNK) != chunkio::ChunkResult::kOk) return 0;
  return header::MeasureAudio(rebuilt, reader, form, data).data_size;
}

}  // namespace rebuild
