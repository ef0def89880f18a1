// "List Header" and "List WaveFormat" on files built in code, and on paths that are no files.

#include "header/listings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <optional>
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

// From the second line on.
Lines Tail(const Lines& lines) { return Lines(lines.begin() + 1, lines.end()); }

Bytes WithRiffSize(Riff riff, std::uint32_t size) { return riff.RiffSize(size).Build(); }
Bytes WithDataSize(Bytes bytes, std::uint32_t size) {
  fixtures::SetLe32(bytes, 40, size);
  return bytes;
}
Bytes BigEndian(Bytes bytes) {
  bytes[3] = 'X';  // "RIFX": the same chunks, big-endian
  return bytes;
}
// The first `n` bytes of a 44.1 kHz stereo 16-bit format record.
Bytes FormatHead(std::size_t n) {
  const Bytes format = fixtures::PcmFormat(44100, 2, 16);
  return Bytes(format.begin(), format.begin() + n);
}

// One file and what a listing of it shows.
struct ListingCase {
  const char* name;
  Bytes file;
  Lines lines;
};
void PrintTo(const ListingCase& c, std::ostream* out) { *out << c.name; }

const Lines kNothingFound = {"RIFF: Offset: 0 - Size 0", "WAVE: Offset: 0 - Size 0", "fmt : Offset: 0 - Size 0",
                             "data : Offset: 0 - Size 0", "info : Offset: 0 - Size 0"};

std::vector<ListingCase> HeaderCases() {
  return {
      {"Healthy", fixtures::CanonicalWave(956).Build(),
       {"RIFF: Offset: 8 - Size 992", "WAVE: Offset: 8 - Size 992", "fmt : Offset: 20 - Size 16",
        "data : Offset: 44 - Size 956", "info : Offset: 0 - Size 0"}},
      // A recorder cut off before it wrote either size: the chunks are there, with the sizes stated.
      {"CutOffRecording", WithDataSize(WithRiffSize(fixtures::CanonicalWave(956), 0), 0),
       {"RIFF: Offset: 8 - Size 0", "WAVE: Offset: 8 - Size 0", "fmt : Offset: 20 - Size 16",
        "data : Offset: 44 - Size 0", "info : Offset: 0 - Size 0"}},
      // A RIFF size too small for the form type bounds nothing; from 4 on it bounds the searches.
      {"RiffSizeThree", WithRiffSize(fixtures::CanonicalWave(956), 3),
       {"RIFF: Offset: 8 - Size 3", "WAVE: Offset: 8 - Size 3", "fmt : Offset: 20 - Size 16",
        "data : Offset: 44 - Size 956", "info : Offset: 0 - Size 0"}},
      {"RiffSizeFour", WithRiffSize(fixtures::CanonicalWave(956), 4),
       {"RIFF: Offset: 8 - Size 4", "WAVE: Offset: 8 - Size 4", "fmt : Offset: 0 - Size 0",
        "data : Offset: 0 - Size 0", "info : Offset: 0 - Size 0"}},
      // The data chunk is looked for behind "fmt " only.
      {"DataBeforeFmt", Riff().Chunk("data", Bytes(4, 1)).Chunk("fmt ", fixtures::PcmFormat(8000, 1, 16)).Build(),
       {"RIFF: Offset: 8 - Size 40", "WAVE: Offset: 8 - Size 40", "fmt : Offset: 32 - Size 16",
        "data : Offset: 0 - Size 0", "info : Offset: 0 - Size 0"}},
      // ... unless there is no "fmt " to be behind.
      {"NoFmt", Riff().Chunk("data", fixtures::Samples(8)).Build(),
       {"RIFF: Offset: 8 - Size 20", "WAVE: Offset: 8 - Size 20", "fmt : Offset: 0 - Size 0",
        "data : Offset: 20 - Size 8", "info : Offset: 0 - Size 0"}},
      // Odd chunks with their pad byte: a format record of 17 bytes, an unknown chunk behind the
      // audio in front of the INFO list.
      {"OddFmtPadded",
       Riff().Chunk("fmt ", Bytes(17, 1)).Chunk("data", fixtures::Samples(956)).List("INFO", {{"INAM", "ab"}}).Build(),
       {"RIFF: Offset: 8 - Size 1018", "WAVE: Offset: 8 - Size 1018", "fmt : Offset: 20 - Size 17",
        "data : Offset: 46 - Size 956", "info : Offset: 1010 - Size 16"}},
      {"OddChunkBehindTheAudio",
       fixtures::CanonicalWave(956).Chunk("abcd", Bytes(41, 'a')).List("INFO", {{"INAM", "ab"}}).Build(),
       {"RIFF: Offset: 8 - Size 1066", "WAVE: Offset: 8 - Size 1066", "fmt : Offset: 20 - Size 16",
        "data : Offset: 44 - Size 956", "info : Offset: 1058 - Size 16"}},
      {"BigEndianRifx", BigEndian(fixtures::CanonicalWave(956).Build()), kNothingFound},
      // The RIFF line is the file's own first chunk, whatever its form.
      {"OtherForm", Riff("AVI ").Chunk("data", Bytes(10, 1)).Build(),
       {"RIFF: Offset: 8 - Size 22", "WAVE: Offset: 0 - Size 0", "fmt : Offset: 0 - Size 0",
        "data : Offset: 0 - Size 0", "info : Offset: 0 - Size 0"}},
      // 8 to 11 bytes: the header states its size, with no room for the form type.
      {"CutOffInTheFormType", Bytes{'R', 'I', 'F', 'F', 0xE0, 0x03, 0, 0, 'W', 'A', 'V'},
       {"RIFF: Offset: 8 - Size 992", "WAVE: Offset: 0 - Size 0", "fmt : Offset: 0 - Size 0",
        "data : Offset: 0 - Size 0", "info : Offset: 0 - Size 0"}},
      {"RiffHeaderAlone", Bytes{'R', 'I', 'F', 'F', 0xE0, 0x03, 0, 0},
       {"RIFF: Offset: 8 - Size 992", "WAVE: Offset: 0 - Size 0", "fmt : Offset: 0 - Size 0",
        "data : Offset: 0 - Size 0", "info : Offset: 0 - Size 0"}},
      {"SevenBytes", Bytes{'R', 'I', 'F', 'F', 0xE0, 0x03, 0}, kNothingFound},
  };
}

class ListHeaderOf : public Listings, public ::testing::WithParamInterface<ListingCase> {};

TEST_P(ListHeaderOf, Lines) { EXPECT_EQ(HeaderOf(GetParam().file), GetParam().lines); }

INSTANTIATE_TEST_SUITE_P(Files, ListHeaderOf, ::testing::ValuesIn(HeaderCases()),
                         [](const auto& row) { return std::string(row.param.name); });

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
  // A RIFF size of 0 states no end: the list is found up to the end of the file.
  EXPECT_EQ(HeaderOf(with_info(0)).back(), "info : Offset: 1008 - Size 92");
}

std::vector<ListingCase> FormatCases() {
  const Lines nothing = {"fmt : Offset: 0 - Size 0", "fmt : AvgBytesPerSec: 0", "fmt : BlockAlign: 0",
                         "fmt : Channels: 0",        "fmt : SamplesPerSec: 0",  "fmt : FormatTag: 0"};
  const Lines mono8000 = {"fmt : Offset: 20 - Size 16", "fmt : AvgBytesPerSec: 16000", "fmt : BlockAlign: 2",
                          "fmt : Channels: 1",          "fmt : SamplesPerSec: 8000",   "fmt : FormatTag: 1"};
  const auto short_fmt = [](std::size_t n) {
    return Riff().Chunk("fmt ", FormatHead(n)).Chunk("data", fixtures::Samples(8)).Build();
  };
  return {
      {"Healthy", fixtures::CanonicalWave(956).Build(), mono8000},
      {"CutOffRecording", WithDataSize(WithRiffSize(fixtures::CanonicalWave(956), 0), 0), mono8000},
      {"NoFmt", Riff().Chunk("data", fixtures::Samples(8)).Build(), nothing},
      {"BigEndianRifx", BigEndian(fixtures::CanonicalWave(956).Build()), nothing},
      // A short record gives the fields it holds whole; the "data" header behind it is no field.
      {"FmtOf10Bytes", short_fmt(10),
       {"fmt : Offset: 20 - Size 10", "fmt : AvgBytesPerSec: 0", "fmt : BlockAlign: 0", "fmt : Channels: 2",
        "fmt : SamplesPerSec: 44100", "fmt : FormatTag: 1"}},
      // Half of BlockAlign is no block alignment; the pad byte behind is not its high byte.
      {"FmtOf13Bytes", short_fmt(13),
       {"fmt : Offset: 20 - Size 13", "fmt : AvgBytesPerSec: 176400", "fmt : BlockAlign: 0",
        "fmt : Channels: 2", "fmt : SamplesPerSec: 44100", "fmt : FormatTag: 1"}},
      {"FmtCutOffByTheEndOfTheFile", Riff().ChunkSized("fmt ", 16, FormatHead(6)).Build(),
       {"fmt : Offset: 20 - Size 16", "fmt : AvgBytesPerSec: 0", "fmt : BlockAlign: 0", "fmt : Channels: 2",
        "fmt : SamplesPerSec: 0", "fmt : FormatTag: 1"}},
  };
}

class ListWaveFormatOf : public Listings, public ::testing::WithParamInterface<ListingCase> {};

TEST_P(ListWaveFormatOf, Lines) { EXPECT_EQ(FormatOf(GetParam().file), GetParam().lines); }

INSTANTIATE_TEST_SUITE_P(Files, ListWaveFormatOf, ::testing::ValuesIn(FormatCases()),
                         [](const auto& row) { return std::string(row.param.name); });

// Past 2 GiB a RIFF file's lines print its sizes as the signed 32-bit numbers its fields hold,
// as the window always has; the values behind them are the sizes, unsigned.
TEST_F(Listings, FilePast2GiBHasSignedLinesAndUnsignedValues) {
  constexpr std::uint64_t kSize = 3ull << 30;
  Bytes head = fixtures::CanonicalWave(0).Build();
  fixtures::SetLe32(head, 4, static_cast<std::uint32_t>(kSize - 8));
  fixtures::SetLe32(head, 40, static_cast<std::uint32_t>(kSize - 44));
  const std::string path = dir_.Write("big.wav", head);
  std::filesystem::resize_file(path, kSize);  // sparse: silence behind the header

  const header::HeaderListing listing = header::ReadHeaderListing(path);
  EXPECT_EQ(listing.chunks[0].size, kSize - 8);
  EXPECT_EQ(listing.chunks[3].offset, 44u);
  EXPECT_EQ(listing.chunks[3].size, kSize - 44);
  EXPECT_EQ(header::HeaderLines(listing),
            (Lines{"RIFF: Offset: 8 - Size -1073741832", "WAVE: Offset: 8 - Size -1073741832",
                   "fmt : Offset: 20 - Size 16", "data : Offset: 44 - Size -1073741868",
                   "info : Offset: 0 - Size 0"}));
  EXPECT_EQ(Header(path), header::HeaderLines(listing));
}

// A long recording cut off with both sizes 0, its audio silence (or space a recorder reserved):
// the sizes bound nothing, and the look for the INFO list stops at the audio instead of reading
// 3 GiB of zero bytes as empty chunks (12 s here).
TEST_F(Listings, CutOffLongSilenceListsAtOnce) {
  const std::string path = dir_.Write("cut.wav", fixtures::CanonicalWave(0).RiffSize(0).Build());
  std::filesystem::resize_file(path, 3ull << 30);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Header(path), (Lines{"RIFF: Offset: 8 - Size 0", "WAVE: Offset: 8 - Size 0",
                                 "fmt : Offset: 20 - Size 16", "data : Offset: 44 - Size 0",
                                 "info : Offset: 0 - Size 0"}));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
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
#if defined(_WIN32)
  paths.push_back("NUL");  // no FIFO on Windows; its null device is no file either
#else
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  paths.push_back(fifo);
#endif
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
    const bool regular = path.find((dir_.path() / "").string()) == 0 && path != fifo;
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
