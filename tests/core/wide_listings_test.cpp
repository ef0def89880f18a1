// "List Header" and "List WaveFormat" on RF64 and BW64 files: the same five and six lines, with
// the true 64-bit sizes from ds64, also past 4 GiB (sparse files).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "header/listings.h"
#include "support/riff_builder.h"
#include "support/temp_dir.h"

namespace {

using fixtures::Bytes;
using fixtures::Riff;
using header::LineList;
using header::MemoryView;
using Lines = std::vector<std::string>;

Lines Listing(const std::string& path, LineList list) {
  MemoryView view(path);
  list == LineList::kHeader ? header::ListHeader(view) : header::ListWaveFormat(view);
  return view.Lines(list);
}

// The layout ffmpeg writes: ds64, "fmt ", an INFO list, then the data at 114.
Bytes FfmpegLike(std::size_t data_bytes, const std::string& form = "RF64") {
  Riff riff;
  riff.Chunk("ds64", Bytes(28, 0)).Chunk("fmt ", fixtures::PcmFormat(8000, 1, 16));
  riff.List("INFO", {{"ISFT", "Lavf59.27.100"}}).Chunk("data", fixtures::Samples(data_bytes));
  return fixtures::Wide(riff.Build(), 2, form);
}

TEST(WideListings, HeaderShowsTheTrueSizesOfRf64AndBw64) {
  fixtures::TempDir dir;
  const Lines expected = {"RIFF: Offset: 8 - Size 32106", "WAVE: Offset: 8 - Size 32106",
                          "fmt : Offset: 56 - Size 16", "data : Offset: 114 - Size 32000",
                          "info : Offset: 80 - Size 26"};
  for (const char* form : {"RF64", "BW64"}) {
    const Bytes file = FfmpegLike(32000, form);
    ASSERT_EQ(file.size(), 32114u);
    EXPECT_EQ(Listing(dir.Write("f.wav", file), LineList::kHeader), expected) << form;
    EXPECT_EQ(Listing(dir.Write("f.wav", file), LineList::kWaveFormat),
              (Lines{"fmt : Offset: 56 - Size 16", "fmt : AvgBytesPerSec: 16000", "fmt : BlockAlign: 2",
                     "fmt : Channels: 1", "fmt : SamplesPerSec: 8000", "fmt : FormatTag: 1"}))
        << form;
  }
}

TEST(WideListings, SizesComeFromTheFieldsWhenTheyHoldOtherValues) {
  fixtures::TempDir dir;
  Bytes file = FfmpegLike(32000);
  fixtures::SetLe32(file, 110, 500);  // the data chunk's own 32-bit field, not 0xFFFFFFFF
  EXPECT_EQ(Listing(dir.Write("f.wav", file), LineList::kHeader)[3], "data : Offset: 114 - Size 500");
  // Without ds64 a 0xFFFFFFFF field is shown as it stands, unsigned.
  Bytes no_ds64 = FfmpegLike(32000);
  std::copy_n("JUNK", 4, no_ds64.begin() + 12);
  EXPECT_EQ(Listing(dir.Write("g.wav", no_ds64), LineList::kHeader)[3],
            "data : Offset: 114 - Size 4294967295");
}

// RF64 files whose ds64 holds damaged sizes: a RIFF size of 0 (a converter writing into a pipe
// cannot go back to fill ds64) bounds nothing, as in a RIFF file; any other is shown in full.
struct DamagedCase {
  const char* name;
  std::uint64_t riff_size;  // in ds64
  std::uint64_t data_size;  // in ds64
  Lines lines;
};
void PrintTo(const DamagedCase& c, std::ostream* out) { *out << c.name; }

const DamagedCase kDamaged[] = {
    {"FromAPipe", 0, 0,
     {"RIFF: Offset: 8 - Size 0", "WAVE: Offset: 8 - Size 0", "fmt : Offset: 56 - Size 16",
      "data : Offset: 114 - Size 0", "info : Offset: 80 - Size 26"}},
    {"SizesPast2To63", 0x8000'0000'0000'0010, 0xFFFF'FFFF'FFFF'FF00,
     {"RIFF: Offset: 8 - Size 9223372036854775824", "WAVE: Offset: 8 - Size 9223372036854775824",
      "fmt : Offset: 56 - Size 16", "data : Offset: 114 - Size 18446744073709551360",
      "info : Offset: 80 - Size 26"}},
};

class DamagedWideListing : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedWideListing, ShowsTheStatedSizes) {
  const DamagedCase& c = GetParam();
  fixtures::TempDir dir;
  Bytes file = FfmpegLike(32000);
  fixtures::SetLe64(file, 20, c.riff_size);
  fixtures::SetLe64(file, 28, c.data_size);
  const std::string path = dir.Write("f.wav", file);
  const header::HeaderListing listing = header::ReadHeaderListing(path);
  EXPECT_EQ(listing.chunks[0].size, c.riff_size);
  EXPECT_EQ(listing.chunks[3].size, c.data_size);
  EXPECT_EQ(header::HeaderLines(listing), c.lines);
  EXPECT_EQ(Listing(path, LineList::kHeader), c.lines);
  EXPECT_EQ(Listing(path, LineList::kWaveFormat)[0], "fmt : Offset: 56 - Size 16");
}

INSTANTIATE_TEST_SUITE_P(Ds64, DamagedWideListing, ::testing::ValuesIn(kDamaged),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(WideListings, HeaderOfAFilePast4GiB) {
  fixtures::TempDir dir;
  constexpr std::uint64_t kData = 5ull << 30;
  // Header, a hole of silence, then an INFO list.
  Bytes head = FfmpegLike(0);
  const std::string path = dir.Write("big.wav", head);
  const Bytes info = Riff().List("INFO", {{"INAM", "Réunion"}}).Build();
  const Bytes list(info.begin() + 12, info.end());
  {
    std::fstream out(path, std::ios::in | std::ios::out | std::ios::binary);
    out.seekp(static_cast<std::streamoff>(head.size() + kData));
    out.write(reinterpret_cast<const char*>(list.data()), static_cast<std::streamsize>(list.size()));
  }
  const std::uint64_t size = std::filesystem::file_size(path);
  fixtures::SetLe64(head, 20, size - 8);
  fixtures::SetLe64(head, 28, kData);
  {
    std::fstream out(path, std::ios::in | std::ios::out | std::ios::binary);
    out.write(reinterpret_cast<const char*>(head.data()), static_cast<std::streamsize>(head.size()));
  }
  const Lines lines = Listing(path, LineList::kHeader);
  EXPECT_EQ(lines[0], "RIFF: Offset: 8 - Size " + std::to_string(size - 8));
  EXPECT_EQ(lines[3], "data : Offset: 114 - Size " + std::to_string(kData));
  // The listing's INFO search runs from the form's start: the list before the data comes first.
  EXPECT_EQ(lines[4], "info : Offset: 80 - Size 26");
}

}  // namespace
