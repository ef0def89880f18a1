// The chunk reader on small fixtures: where searches start and stop, what records hold, and that
// no size field can make a walk loop or wrap.

#include "chunkio/chunk_reader.h"

#include <gtest/gtest.h>

#include <span>

#include "support/memory_source.h"
#include "support/riff_builder.h"

namespace {

using chunkio::ChunkReader;
using chunkio::ChunkResult;
using chunkio::MMCKINFO;
using fixtures::Bytes;
using fixtures::Riff;

using fixtures::MemorySource;

MMCKINFO Wanted(const char* id, const char* type = "") {
  MMCKINFO record{};
  record.ckid = chunkio::StringToFourCC(id, 0);
  record.fccType = chunkio::StringToFourCC(type, 0);
  return record;
}

struct Found {
  bool found;
  std::uint32_t offset;
  std::uint32_t size;
  std::uint64_t position;
};

// Descends into the RIFF chunk of form WAVE, then searches `flags`/`wanted` inside it.
Found SearchInWave(const Bytes& bytes, MMCKINFO wanted, unsigned flags) {
  MemorySource source(bytes);
  ChunkReader reader(source);
  MMCKINFO riff = Wanted("", "WAVE");
  reader.Descend(riff, nullptr, chunkio::MMIO_FINDRIFF);
  const bool found = reader.Descend(wanted, &riff, flags) == ChunkResult::kOk;
  return {found, wanted.dwDataOffset, wanted.cksize, reader.Position()};
}

TEST(ChunkReader, FindsChunksAndLeavesThePositionAtTheirData) {
  const Bytes wave = fixtures::CanonicalWave(956).Build();
  MemorySource source(wave);
  ChunkReader reader(source);

  MMCKINFO riff = Wanted("", "WAVE");
  ASSERT_EQ(reader.Descend(riff, nullptr, chunkio::MMIO_FINDRIFF), ChunkResult::kOk);
  EXPECT_EQ(riff.ckid, chunkio::kRiff);
  EXPECT_EQ(riff.dwDataOffset, 8u);  // the form type's offset
  EXPECT_EQ(riff.cksize, 992u);
  EXPECT_EQ(reader.Position(), 12u);

  MMCKINFO fmt = Wanted("fmt ");
  ASSERT_EQ(reader.Descend(fmt, &riff, chunkio::MMIO_FINDCHUNK), ChunkResult::kOk);
  EXPECT_EQ(fmt.dwDataOffset, 20u);
  EXPECT_EQ(fmt.cksize, 16u);
  EXPECT_EQ(reader.Position(), 20u);
  std::uint8_t tag[2];
  EXPECT_EQ(reader.Read(tag), 2);
  EXPECT_EQ(tag[0], 1);

  reader.Ascend(fmt);
  EXPECT_EQ(reader.Position(), 36u);
  MMCKINFO data = Wanted("data");
  ASSERT_EQ(reader.Descend(data, &riff, chunkio::MMIO_FINDCHUNK), ChunkResult::kOk);
  EXPECT_EQ(data.dwDataOffset, 44u);
  EXPECT_EQ(data.cksize, 956u);
}

struct SearchCase {
  const char* name;
  Bytes bytes;
  MMCKINFO wanted;
  unsigned flags;
  bool found;
  std::uint32_t offset;  // when found
  std::uint32_t size;
};

void PrintTo(const SearchCase& c, std::ostream* out) { *out << c.name; }

class ChunkSearch : public ::testing::TestWithParam<SearchCase> {};

TEST_P(ChunkSearch, EndsWhereItShould) {
  const SearchCase& c = GetParam();
  const Found result = SearchInWave(c.bytes, c.wanted, c.flags);
  EXPECT_EQ(result.found, c.found);
  if (c.found) {
    EXPECT_EQ(result.offset, c.offset);
    EXPECT_EQ(result.size, c.size);
  }
}

const unsigned kChunk = chunkio::MMIO_FINDCHUNK;
const unsigned kList = chunkio::MMIO_FINDLIST;

INSTANTIATE_TEST_SUITE_P(
    Fixtures, ChunkSearch,
    ::testing::Values(
        // An odd chunk is followed by its pad byte; the next header starts behind it.
        SearchCase{"OddSizeSkipsPadByte",
                   Riff().Chunk("junk", Bytes(3, 0xAA)).Chunk("data", Bytes(4, 1)).Build(),
                   Wanted("data"), kChunk, true, 32, 4},
        // A LIST's data offset is its type code; its size counts the type code.
        SearchCase{"ListOffsetIsTheTypeCode",
                   Riff().Chunk("data", Bytes(8, 1)).List("INFO", {{"INAM", "x"}}).Build(),
                   Wanted("", "INFO"), kList, true, 36, 14},
        SearchCase{"ListOfAnotherTypeIsSkipped",
                   Riff().List("adtl", {{"labl", "a"}}).Chunk("data", Bytes(2, 1)).Build(),
                   Wanted("", "INFO"), kList, false, 0, 0},
        // The parent ends at 8 + 24 = 32: a header starting at 28 is still read...
        SearchCase{"HeaderStartingBeforeParentEndIsRead",
                   Riff().Chunk("fmt ", Bytes(8, 0)).Chunk("data", Bytes(40, 1)).RiffSize(24).Build(),
                   Wanted("data"), kChunk, true, 36, 40},
        // ...but one that starts at the parent's end (8 + 20) is not.
        SearchCase{"HeaderAtParentEndIsNotRead",
                   Riff().Chunk("fmt ", Bytes(8, 0)).Chunk("data", Bytes(40, 1)).RiffSize(20).Build(),
                   Wanted("data"), kChunk, false, 0, 0},
        SearchCase{"TruncatedHeaderEndsTheWalk",
                   Riff().Chunk("fmt ", Bytes(16, 0)).Append({'d', 'a', 't', 'a', 9}).RiffSize(0xFFFF).Build(),
                   Wanted("data"), kChunk, false, 0, 0},
        SearchCase{"TruncatedListTypeEndsTheWalk",
                   Riff().Append({'L', 'I', 'S', 'T', 4, 0, 0, 0, 'I', 'N'}).RiffSize(0xFFFF).Build(),
                   Wanted("", "INFO"), kList, false, 0, 0},
        // A size of 0xFFFFFFFF points far beyond the file: the walk ends, it does not wrap.
        SearchCase{"HugeSizeEndsTheWalk",
                   Riff().ChunkSized("fmt ", 0xFFFFFFFF, Bytes(16, 0)).Chunk("data", Bytes(2, 1)).RiffSize(0xFFFFFFFF).Build(),
                   Wanted("data"), kChunk, false, 0, 0},
        SearchCase{"HugeParentStillStopsAtFileEnd",
                   Riff().Chunk("fmt ", Bytes(16, 0)).RiffSize(0xFFFFFFFF).Build(),
                   Wanted("data"), kChunk, false, 0, 0},
        SearchCase{"UnprintableIdStopsAStrictSearch",
                   Riff().Chunk("data", Bytes(4, 1)).Append(Bytes(8, 0)).List("INFO", {{"INAM", "x"}}).Build(),
                   Wanted("", "INFO"), kList | chunkio::kStopAtUnprintableId, false, 0, 0},
        SearchCase{"UnprintableIdIsWalkedOverByDefault",
                   Riff().Chunk("data", Bytes(4, 1)).Append(Bytes(8, 0)).List("INFO", {{"INAM", "x"}}).Build(),
                   Wanted("", "INFO"), kList, true, 40, 14}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(ChunkReader, WalkOverEmptyChunksIsBoundedAndReadsAhead) {
  // 1 MiB of zero bytes read as headers: 131,072 empty chunks, a few block reads.
  const Bytes bytes = Riff().Append(Bytes(1 << 20, 0)).Build();
  MemorySource source(bytes);
  ChunkReader reader(source);
  MMCKINFO riff = Wanted("", "WAVE");
  reader.Descend(riff, nullptr, chunkio::MMIO_FINDRIFF);
  MMCKINFO info = Wanted("", "INFO");
  EXPECT_EQ(reader.Descend(info, &riff, kList), ChunkResult::kNotFound);
  EXPECT_EQ(reader.Position(), bytes.size());
  EXPECT_LT(source.reads, 100u);
}

TEST(ChunkReader, ReadsOnlyTheHeadersOfAnOrdinaryWalk) {
  const Bytes bytes = fixtures::CanonicalWave(100000).List("INFO", {{"INAM", "x"}}).Build();
  const Found found = SearchInWave(bytes, Wanted("", "INFO"), kList);
  EXPECT_TRUE(found.found);
  MemorySource source(bytes);
  ChunkReader reader(source);
  MMCKINFO riff = Wanted("", "WAVE");
  reader.Descend(riff, nullptr, chunkio::MMIO_FINDRIFF);
  MMCKINFO info = Wanted("", "INFO");
  reader.Descend(info, &riff, kList);
  EXPECT_LE(source.bytes_read, 12u + 8 + 8 + 12);  // RIFF, fmt, data and LIST headers
}

TEST(ChunkReader, FailedSearchKeepsTheLastHeaderRead) {
  const Bytes wave = fixtures::CanonicalWave(956).Build();
  MemorySource source(wave);
  ChunkReader reader(source);
  MMCKINFO riff = Wanted("", "RIFF");  // a wave file holds no RIFF chunk of form "RIFF"
  EXPECT_EQ(reader.Descend(riff, nullptr, chunkio::MMIO_FINDRIFF), ChunkResult::kNotFound);
  EXPECT_EQ(riff.dwDataOffset, 8u);
  EXPECT_EQ(riff.cksize, 992u);
}

TEST(ChunkReader, UnopenedReaderFailsEveryCall) {
  ChunkReader reader = ChunkReader::Open("/nonexistent/folder/file.wav");
  MMCKINFO record{};
  std::uint8_t byte;
  EXPECT_FALSE(reader.IsOpen());
  EXPECT_FALSE(reader.Seek(0));
  EXPECT_EQ(reader.Descend(record, nullptr, 0), ChunkResult::kNotOpen);
  EXPECT_EQ(reader.Ascend(record), ChunkResult::kNotOpen);
  EXPECT_EQ(reader.Read({&byte, 1}), -1);
}

TEST(FourCC, TextToCode) {
  EXPECT_EQ(chunkio::StringToFourCC("wave", chunkio::MMIO_TOUPPER), chunkio::kWave);
  EXPECT_EQ(chunkio::StringToFourCC("fmt ", 0), chunkio::kFmt);
  EXPECT_EQ(chunkio::StringToFourCC("fmt", 0), chunkio::kFmt);  // padded with a blank
  EXPECT_EQ(chunkio::FourCCChars(chunkio::kData), "data");
  EXPECT_FALSE(chunkio::IsPrintableFourCC(0));
}

}  // namespace
