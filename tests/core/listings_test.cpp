// "List Header" and "List WaveFormat" on files built in code, and on paths that are no files.

#include "header/listings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <random>

#include "support/riff_builder.h"
#include "support/temp_dir.h"

namespace {

using fixtures::Bytes;
using fixtures::Riff;
using header::LineList;
using header::MemoryView;
using Lines = std::vector<std::string>;

class Listings : public ::testing::Test {
 protected:
  Lines Header(const std::string& path) {
    MemoryView view(path);
    header::ListHeader(view);
    return view.Lines(LineList::kHeader);
  }
  Lines HeaderOf(const Bytes& bytes) { return Header(dir_.Write("f.wav", bytes)); }
  Lines Format(const std::string& path) {
    MemoryView view(path);
    header::ListWaveFormat(view);
    return view.Lines(LineList::kWaveFormat);
  }
  Lines FormatOf(const Bytes& bytes) { return Format(dir_.Write("f.wav", bytes)); }

  fixtures::TempDir dir_;
};

// From the second line on: the RIFF line shows whatever its (always failing) search read last.
Lines Tail(const Lines& lines) { return Lines(lines.begin() + 1, lines.end()); }

TEST_F(Listings, HeaderOfTheUsualThousandByteFile) {
  EXPECT_EQ(HeaderOf(fixtures::CanonicalWave(956).Build()),
            (Lines{"RIFF: Offset: 8 - Size 992", "WAVE: Offset: 8 - Size 992",
                   "fmt : Offset: 20 - Size 16", "data : Offset: 44 - Size 956",
                   "info : Offset: 0 - Size 0"}));
}

TEST_F(Listings, HeaderFindsAnInfoListInsideTheRiffChunkOnly) {
  // A LIST INFO of 100 bytes at 1000: list type at 1008, size field 92.
  const auto with_info = [](std::optional<std::uint32_t> riff_size) {
    Riff riff = fixtures::CanonicalWave(956);
    riff.List("INFO", {{"INAM", std::string(79, 'n')}});
    if (riff_size) riff.RiffSize(*riff_size);
    return riff.Build();
  };
  ASSERT_EQ(with_info(std::nullopt).size(), 1100u);
  EXPECT_EQ(HeaderOf(with_info(std::nullopt)).back(), "info : Offset: 1008 - Size 92");
  // The stated RIFF end (8 + 992) lies before the list: not found.
  EXPECT_EQ(HeaderOf(with_info(992)).back(), "info : Offset: 0 - Size 0");
}

TEST_F(Listings, HeaderDoesNotFindDataBeforeFmt) {
  const Bytes bytes = Riff().Chunk("data", Bytes(4, 1)).Chunk("fmt ", fixtures::PcmFormat(8000, 1, 16)).Build();
  const Lines lines = HeaderOf(bytes);
  EXPECT_EQ(lines[2], "fmt : Offset: 32 - Size 16");
  EXPECT_NE(lines[3], "data : Offset: 20 - Size 4");
}

TEST_F(Listings, FormatOfAn8000HzMono16BitFile) {
  EXPECT_EQ(FormatOf(fixtures::CanonicalWave(956).Build()),
            (Lines{"fmt : Offset: 20 - Size 16", "fmt : AvgBytesPerSec: 16000", "fmt : BlockAlign: 2",
                   "fmt : Channels: 1", "fmt : SamplesPerSec: 8000", "fmt : FormatTag: 1"}));
}

TEST_F(Listings, FormatReadsTheFirst14BytesOfLongerRecords) {
  for (const std::size_t extra : {4u, 24u}) {
    Bytes format = fixtures::PcmFormat(44100, 2, 16);
    format.resize(format.size() + extra, 0xEE);
    const Lines lines = FormatOf(Riff().Chunk("fmt ", format).Chunk("data", Bytes(4, 1)).Build());
    EXPECT_EQ(lines[0], "fmt : Offset: 20 - Size " + std::to_string(16 + extra));
    EXPECT_EQ(Tail(lines), (Lines{"fmt : AvgBytesPerSec: 176400", "fmt : BlockAlign: 4", "fmt : Channels: 2",
                                  "fmt : SamplesPerSec: 44100", "fmt : FormatTag: 1"}));
  }
}

TEST_F(Listings, RunningTwiceListsTheSameLines) {
  MemoryView view(dir_.Write("f.wav", fixtures::CanonicalWave(956).Build()));
  header::ListHeader(view);
  header::ListWaveFormat(view);
  const Lines header_once = view.Lines(LineList::kHeader);
  const Lines format_once = view.Lines(LineList::kWaveFormat);
  header::ListHeader(view);
  header::ListWaveFormat(view);
  EXPECT_EQ(view.Lines(LineList::kHeader), header_once);
  EXPECT_EQ(view.Lines(LineList::kWaveFormat), format_once);
}

// Whatever the path names, each listing adds its five or six lines, raises nothing, writes
// nothing and returns.
TEST_F(Listings, AnythingThatIsNoWaveFileStillListsItsLines) {
  std::vector<std::string> paths = {"", "/nonexistent/folder/f.wav", dir_.path().string()};
  const std::string fifo = (dir_.path() / "fifo.wav").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  paths.push_back(fifo);
  const Bytes start = Riff().Build();  // "RIFF", size, "WAVE"
  for (std::size_t n = 0; n <= 11; ++n)
    paths.push_back(dir_.Write("short" + std::to_string(n), Bytes(start.begin(), start.begin() + n)));
  std::mt19937 random(7);
  for (int i = 0; i < 20; ++i) {
    Bytes noise(static_cast<std::size_t>(random() % 600));
    for (auto& b : noise) b = static_cast<std::uint8_t>(random());
    if (i % 2 && noise.size() >= 12) std::copy_n("RIFF\xff\xff\xff\x7fWAVE", 12, noise.begin());
    paths.push_back(dir_.Write("noise" + std::to_string(i), noise));
  }
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    const bool regular = path.find(dir_.path().string() + "/") == 0 && path != fifo;
    const Bytes before = regular ? fixtures::ReadFile(path) : Bytes{};
    EXPECT_EQ(Header(path).size(), 5u);
    EXPECT_EQ(Format(path).size(), 6u);
    if (regular) {
      EXPECT_EQ(fixtures::ReadFile(path), before);
    }
  }
  EXPECT_EQ(Header("").back(), "info : Offset: 0 - Size 0");
}

}  // namespace
