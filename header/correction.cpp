#include "header/correction.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>

#include "chunkio/chunk_reader.h"
#include "header/captions.h"
#include "header/chunk_chain.h"
#include "header/errors.h"
#include "header/size_field_text.h"
#include "header/trailing_info.h"
#include "header/wave_file.h"

namespace header {
namespace {

using chunkio::ChunkReader;
using chunkio::MMCKINFO;

constexpr std::uint64_t kRiffSizeField = 4;
constexpr std::uint64_t kFormType = 8;
constexpr std::uint64_t kSmallestWaveFile = 12;  // "RIFF", its size, "WAVE"

WaveFile::Mode FileMode(CorrectionMode mode) {
  return mode == CorrectionMode::kDryRun ? WaveFile::Mode::kDryRun : WaveFile::Mode::kUpdate;
}

// The file's first bytes, read in one go: a wave file's headers lie there, and the whole of a
// short recording, its INFO list included. Dropped at every write, so it never holds bytes
// older than the file's.
class HeadBlock {
 public:
  static constexpr std::size_t kBytes = 4 * 1024;

  bool IsLoaded() const { return loaded_; }
  void Load(const WaveFile& file, std::uint64_t file_size) {
    size_ = file.ReadAt(0, std::span(bytes_).first(std::min<std::size_t>(file_size, kBytes)));
    loaded_ = true;
  }
  void Drop() {
    size_ = 0;
    loaded_ = false;
  }
  // Copies the bytes at `position` when the block holds all of them.
  bool Copy(std::uint64_t position, std::span<std::uint8_t> out) const {
    if (position > size_ || out.size() > size_ - position) return false;
    std::memcpy(out.data(), bytes_.data() + position, out.size());
    return true;
  }

 private:
  std::array<std::uint8_t, kBytes> bytes_;  // not zeroed: only the first size_ are read
  std::size_t size_ = 0;
  bool loaded_ = false;
};

// The file as one analysis reads it: the size measured at the analysis' start, the head block.
class AnalysedFile final : public chunkio::ByteSource {
 public:
  AnalysedFile(const WaveFile& file, std::uint64_t size, const HeadBlock& head)
      : file_(file), size_(size), head_(head) {}

  std::uint64_t Size() const override { return size_; }

  std::size_t ReadAt(std::uint64_t position, std::span<std::uint8_t> buffer) const override {
    if (position < size_ && buffer.size() <= size_ - position && head_.Copy(position, buffer))
      return buffer.size();
    return file_.ReadAt(position, buffer);
  }

 private:
  const WaveFile& file_;
  const std::uint64_t size_;
  const HeadBlock& head_;
};

class HeaderCorrection {
 public:
  HeaderCorrection(HeaderView& view, CorrectionMode mode)
      : view_(view), mode_(mode), path_(view.FilePath()), file_(path_, FileMode(mode)) {}

  void Run() {
    // The size measured at the opening just now and one read of the head serve the checks and
    // the first analysis: nothing is written before it ends.
    const std::uint64_t file_size = file_.SizeAtOpen();
    head_.Load(file_, file_size);
    if (!IsRiffFile()) throw Refusal(refusal::kNotRiff);
    CheckWaveForm(file_size);
    AnalyseHeader(file_size);
    WriteSizeField(kRiffSizeField, view_.Caption(ValueLabel::kRiffHex));
    // The searches now run inside the RIFF chunk as just corrected.
    AnalyseHeader(file_.Size());
    if (!data_found_) throw Refusal(refusal::kNoDataChunk);
    // A list cut off by the end of the file would hide audio behind its declared size.
    if (info_past_end_) throw Refusal(refusal::kInfoListPastEnd);
    if (Number(ValueLabel::kData) < 0) throw Refusal(refusal::kNegativeDataSize);
    WriteSizeField(Number(ValueLabel::kOffsetData) - 4, view_.Caption(ValueLabel::kDataHex));
    // A repair reported while its bytes sit in the page cache would be lost to a power cut.
    if (mode_ == CorrectionMode::kWrite) file_.SyncData();
    file_.Close();
  }

 private:
  // Reads from the head block; what it does not hold, and every error, come from the file.
  void ReadExact(std::uint64_t position, std::span<std::uint8_t> buffer) const {
    if (!head_.Copy(position, buffer)) file_.ReadExact(position, buffer);
  }

  bool IsRiffFile() {
    std::array<std::uint8_t, 4> id{};
    ReadExact(0, id);
    return chunkio::LoadLe32(id.data()) == chunkio::kRiff;
  }

  // Other RIFF forms may hold several RIFF chunks; a size written into them could cut one off.
  void CheckWaveForm(std::uint64_t file_size) {
    if (file_size < kSmallestWaveFile) throw Refusal(refusal::kTooShort);
    std::array<std::uint8_t, 4> form{};
    ReadExact(kFormType, form);
    if (chunkio::LoadLe32(form.data()) != chunkio::kWave) throw Refusal(refusal::kNotWave);
  }

  // `file_size` is the size measured just before.
  void AnalyseHeader(std::uint64_t file_size) {
    if (file_size > kMaxWaveFileSize) throw Refusal(refusal::kTooLarge);
    Show(ValueLabel::kSize, DecimalText(static_cast<std::int64_t>(file_size)));
    Show(ValueLabel::kRiff, DecimalText(Number(ValueLabel::kSize) - 8));
    Show(ValueLabel::kRiffHex, SizeFieldText(Number(ValueLabel::kRiff)));

    if (!head_.IsLoaded()) head_.Load(file_, file_size);
    const AnalysedFile analysed(file_, file_size, head_);
    ChunkReader reader(analysed);
    const MMCKINFO riff = chunkio::DescendIntoWaveForm(reader);
    MMCKINFO data{};
    data.ckid = chunkio::StringToFourCC("data", 0);
    data_found_ = reader.Descend(data, &riff, chunkio::MMIO_FINDCHUNK) == chunkio::ChunkResult::kOk;
    info_past_end_ = false;
    if (data_found_) {
      Show(ValueLabel::kOffsetData, DecimalText(data.dwDataOffset));
      ShowDataAndInfoSizes(analysed, reader, riff, data);
    } else {
      // Nothing to measure; the second analysis replaces these, or the command stops.
      Show(ValueLabel::kOffsetData, "0");
      Show(ValueLabel::kInfoChunk, "0");
      Show(ValueLabel::kData, "0");
    }
    Show(ValueLabel::kDataHex, SizeFieldText(Number(ValueLabel::kData)));
    reader.Close();
    view_.RepaintPending();
  }

  // The INFO list's size and the size the data chunk should state. The reader stands at the
  // data chunk's data.
  void ShowDataAndInfoSizes(const AnalysedFile& analysed, ChunkReader& reader, const MMCKINFO& riff,
                            const MMCKINFO& data) {
    reader.Ascend(data);
    const std::uint64_t stated_end = reader.Position();
    // A sound file keeps its chunks (markers, tags, peak levels...) behind the audio: then the
    // stated size stands, an odd one with its pad byte.
    const bool chunks_behind = stated_end < analysed.Size() && ChunksFillToEnd(analysed, stated_end);
    const std::optional<InfoList> info =
        FindInfoList(analysed, reader, riff, chunks_behind ? stated_end : data.dwDataOffset);
    Show(ValueLabel::kInfoChunk, DecimalText(info ? info->whole_size : 0));
    std::int64_t data_size = Number(ValueLabel::kSize) - Number(ValueLabel::kOffsetData);
    if (chunks_behind)
      data_size = static_cast<std::int64_t>(stated_end - data.dwDataOffset);
    else if (info)  // the audio runs up to the list, never over it
      data_size = static_cast<std::int64_t>(info->offset - data.dwDataOffset);
    Show(ValueLabel::kData, DecimalText(data_size));
  }

  struct InfoList {
    std::uint64_t offset;     // of its "LIST" header
    std::int64_t whole_size;  // header included
  };

  // The INFO list behind the data chunk, if any. The reader stands at the data chunk's end as
  // its header states it; a list that ends the file is looked for from `not_before` on.
  std::optional<InfoList> FindInfoList(const AnalysedFile& analysed, ChunkReader& reader,
                                       const MMCKINFO& riff, std::uint64_t not_before) {
    MMCKINFO info{};
    info.fccType = chunkio::StringToFourCC("INFO", chunkio::MMIO_TOUPPER);
    // When the data size is wrong the walk lands in the audio; it stops at the first identifier
    // that is not text.
    const unsigned flags = chunkio::MMIO_FINDLIST | chunkio::kStopAtUnprintableId;
    if (reader.Descend(info, &riff, flags) == chunkio::ChunkResult::kOk) {
      info_past_end_ = std::uint64_t{info.dwDataOffset} + info.cksize > analysed.Size();
      return InfoList{std::uint64_t{info.dwDataOffset} - 8, std::int64_t{info.cksize} + 8};
    }
    // A recorder cut off before it patched the data size may have appended its list already;
    // it then ends the file.
    const auto trailing = FindTrailingInfoList(analysed, not_before);
    if (!trailing) return std::nullopt;
    return InfoList{trailing->offset, std::int64_t{trailing->size} + 8};
  }

  void WriteSizeField(std::int64_t position, const std::string& size_field_text) {
    head_.Drop();
    file_.CheckStillAt(path_);
    const std::array<std::uint8_t, 4> bytes = DecodeSizeField(size_field_text);
    file_.WriteExact(static_cast<std::uint64_t>(position), bytes);
  }

  // A size as its field's bytes; a negative one as its 32-bit two's complement.
  static std::string SizeFieldText(std::int64_t value) {
    return EncodeSizeField(static_cast<std::uint32_t>(value));
  }

  std::int64_t Number(ValueLabel label) const { return ParseCaption(view_.Caption(label)); }
  void Show(ValueLabel label, const std::string& text) { view_.SetCaption(label, text); }

  HeaderView& view_;
  const CorrectionMode mode_;
  const std::string path_;  // read once: every step works on the file chosen at the click
  WaveFile file_;
  HeadBlock head_;
  bool data_found_ = false;
  bool info_past_end_ = false;  // the INFO list found reaches past the end of the file
};

}  // namespace

bool CorrectFile(HeaderView& view, CorrectionMode mode) {
  try {
    HeaderCorrection(view, mode).Run();
    return true;
  } catch (const Refusal& refusal) {
    view.ShowErrorDialog(refusal.what());
    return false;
  }
}

}  // namespace header
