#include "cli/fields_before_repair.h"

#include <array>

#include "chunkio/chunk_reader.h"
#include "header/correction.h"

namespace cli {
namespace {

constexpr std::uint64_t kRiffSizeField = 4;

// The file as the correction's second look reads it: with the RIFF size it writes first (the
// file size less 8), so the search for the data chunk runs over the same bytes.
class WithRiffSizeSet final : public chunkio::ByteSource {
 public:
  explicit WithRiffSizeSet(const chunkio::ByteSource& file) : file_(file) {
    const auto riff_size = static_cast<std::uint32_t>(file.Size() - 8);
    for (std::size_t i = 0; i < field_.size(); ++i)
      field_[i] = static_cast<std::uint8_t>(riff_size >> (8 * i));
  }

  std::uint64_t Size() const override { return file_.Size(); }

  std::size_t ReadAt(std::uint64_t position, std::span<std::uint8_t> buffer) const override {
    const std::size_t n = file_.ReadAt(position, buffer);
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint64_t at = position + i;
      if (at >= kRiffSizeField && at < kRiffSizeField + 4) buffer[i] = field_[at - kRiffSizeField];
    }
    return n;
  }

 private:
  const chunkio::ByteSource& file_;
  std::array<std::uint8_t, 4> field_{};
};

std::optional<std::uint32_t> ReadLe32(const chunkio::ByteSource& file, std::uint64_t position) {
  std::array<std::uint8_t, 4> bytes{};
  if (file.ReadAt(position, bytes) != bytes.size()) return std::nullopt;
  return chunkio::LoadLe32(bytes.data());
}

}  // namespace

FieldsBeforeRepair ReadFieldsBeforeRepair(const std::string& path) {
  const auto file = chunkio::OpenReadOnlyFile(path);
  // The correction declines files too short or too large for a RIFF size; nothing to read.
  if (!file || file->Size() < 12 || file->Size() > header::kMaxWaveFileSize) return {};
  FieldsBeforeRepair before;
  before.riff_size = ReadLe32(*file, kRiffSizeField);

  const WithRiffSizeSet set(*file);
  chunkio::ChunkReader reader(set);
  const chunkio::MMCKINFO riff = chunkio::DescendIntoWaveForm(reader);
  chunkio::MMCKINFO data{};
  data.ckid = chunkio::kData;
  if (reader.Descend(data, &riff, chunkio::MMIO_FINDCHUNK) == chunkio::ChunkResult::kOk) {
    before.data_offset = data.dwDataOffset;
    before.data_size = data.cksize;
  }
  return before;
}

}  // namespace cli
