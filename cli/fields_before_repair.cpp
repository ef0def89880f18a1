#include "cli/fields_before_repair.h"

#include <array>
#include <cstring>

#include "chunkio/chunk_reader.h"
#include "header/correction.h"

namespace cli {
namespace {

constexpr std::uint64_t kRiffSizeField = 4;

// The file as the correction's second look reads it: with the RIFF size it writes first (the
// file size less 8), so the search for the data chunk runs over the same bytes. The headers of a
// recording lie in its first block, read in one go: this look comes on top of the repair's.
class WithRiffSizeSet final : public chunkio::ByteSource {
 public:
  explicit WithRiffSizeSet(const chunkio::ByteSource& file) : file_(file) {
    head_size_ = file.ReadAt(0, head_);
    if (head_size_ >= kRiffSizeField + 4) riff_size_before_ = chunkio::LoadLe32(head_.data() + kRiffSizeField);
    const auto riff_size = static_cast<std::uint32_t>(file.Size() - 8);
    for (std::size_t i = 0; i < 4 && kRiffSizeField + i < head_size_; ++i)
      head_[kRiffSizeField + i] = static_cast<std::uint8_t>(riff_size >> (8 * i));
  }

  std::uint64_t Size() const override { return file_.Size(); }
  std::optional<std::uint32_t> RiffSizeBefore() const { return riff_size_before_; }

  // Beyond the head block the file is read as it is: the RIFF size lies inside the block.
  std::size_t ReadAt(std::uint64_t position, std::span<std::uint8_t> buffer) const override {
    if (position >= head_size_ || buffer.size() > head_size_ - position) return file_.ReadAt(position, buffer);
    std::memcpy(buffer.data(), head_.data() + position, buffer.size());
    return buffer.size();
  }

 private:
  const chunkio::ByteSource& file_;
  std::array<std::uint8_t, 4096> head_;  // not zeroed: only the first head_size_ are read
  std::size_t head_size_ = 0;
  std::optional<std::uint32_t> riff_size_before_;
};

}  // namespace

FieldsBeforeRepair ReadFieldsBeforeRepair(const std::string& path) {
  const auto file = chunkio::OpenReadOnlyFile(path);
  // The correction declines files too short or too large for a RIFF size; nothing to read.
  if (!file || file->Size() < 12 || file->Size() > header::kMaxWaveFileSize) return {};
  const WithRiffSizeSet set(*file);
  FieldsBeforeRepair before;
  before.riff_size = set.RiffSizeBefore();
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
