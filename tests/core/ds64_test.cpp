// The ds64 chunk of RF64 and BW64 files: its fixed fields and its table, read from the bytes
// they stand in, and a chunk whose size lives in the table walked over by that size.

#include "chunkio/ds64.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "chunkio/chunk_reader.h"
#include "support/memory_source.h"
#include "support/riff_builder.h"

namespace {

using chunkio::FOURCC;
using fixtures::Bytes;

constexpr std::uint64_t kFiveGiB = 5ull << 30;

// "RF64", its size, "WAVE", then a ds64 chunk of `chunk_size` bytes holding distinct values in
// each field and `entries` in its table (table length `table_length`), then `rest`.
Bytes Rf64(std::uint32_t chunk_size, std::uint32_t table_length,
           const std::vector<std::pair<std::string, std::uint64_t>>& entries, const Bytes& rest = {}) {
  Bytes body;
  const auto put64 = [&](std::uint64_t v) {
    fixtures::PutLe32(body, static_cast<std::uint32_t>(v));
    fixtures::PutLe32(body, static_cast<std::uint32_t>(v >> 32));
  };
  put64(0x1'0000'0001);  // riffSize
  put64(0x2'0000'0002);  // dataSize
  put64(0x3'0000'0003);  // sampleCount
  fixtures::PutLe32(body, table_length);
  for (const auto& [id, size] : entries) {
    fixtures::PutText(body, id);
    put64(size);
  }
  body.resize(chunk_size, 0);
  fixtures::Riff riff;
  riff.ChunkSized("ds64", chunk_size, body).Append(rest);
  Bytes file = riff.Build();
  std::copy_n("RF64", 4, file.begin());
  fixtures::SetLe32(file, 4, chunkio::kSizeInDs64);
  return file;
}

TEST(Ds64, FixedFieldsAndTableEntriesFromTheirOwnBytes) {
  const fixtures::MemorySource source(Rf64(28 + 24, 2, {{"LIST", kFiveGiB + 3}, {"JUNK", 70000}}));
  const std::optional<chunkio::Ds64> ds64 = chunkio::ReadDs64(source);
  ASSERT_TRUE(ds64.has_value());
  EXPECT_EQ(ds64->riff_size, 0x1'0000'0001u);
  EXPECT_EQ(ds64->data_size, 0x2'0000'0002u);
  EXPECT_EQ(ds64->sample_count, 0x3'0000'0003u);
  EXPECT_EQ(ds64->SizeOf(chunkio::kData), 0x2'0000'0002u);
  EXPECT_EQ(ds64->SizeOf(chunkio::kList), kFiveGiB + 3);
  EXPECT_EQ(ds64->SizeOf(chunkio::kJunk), 70000u);
  EXPECT_EQ(ds64->SizeOf(chunkio::kFmt), std::nullopt);
}

struct SizeCase {
  const char* name;
  std::uint32_t chunk_size;
  std::uint32_t table_length;
  std::optional<std::size_t> entries;  // nothing: no ds64 at all
};
void PrintTo(const SizeCase& c, std::ostream* out) { *out << c.name; }

const SizeCase kSizes[] = {
    {"shorter_than_its_fields", 27, 0, std::nullopt},
    {"fields_only", 28, 0, 0},
    {"table_longer_than_the_chunk", 28 + 12, 2, 1},
    {"table_shorter_than_the_chunk", 28 + 24, 1, 1},
};

class Ds64Sizes : public ::testing::TestWithParam<SizeCase> {};

TEST_P(Ds64Sizes, OnlyWhatTheChunkHolds) {
  const SizeCase& c = GetParam();
  // Chunks follow, so a too short ds64 still has bytes behind it that a reader could take.
  const Bytes rest = fixtures::Riff().Chunk("fmt ", fixtures::PcmFormat(8000, 1, 16)).Build();
  const fixtures::MemorySource source(
      Rf64(c.chunk_size, c.table_length, {{"LIST", 1}, {"JUNK", 2}}, {rest.begin() + 12, rest.end()}));
  const auto ds64 = chunkio::ReadDs64(source);
  ASSERT_EQ(ds64.has_value(), c.entries.has_value());
  if (ds64) {
    EXPECT_EQ(ds64->table.size(), *c.entries);
  }
}

INSTANTIATE_TEST_SUITE_P(Chunks, Ds64Sizes, ::testing::ValuesIn(kSizes),
                         [](const auto& p) { return std::string(p.param.name); });

// A JUNK chunk whose 32-bit size field defers to the table: the walk steps over the size the
// table gives and finds the format behind it.
TEST(Ds64, WalkStepsOverATableSize) {
  fixtures::Riff behind;
  behind.ChunkSized("JUNK", chunkio::kSizeInDs64, Bytes(100, 'j'));
  behind.Chunk("fmt ", fixtures::PcmFormat(8000, 1, 16));
  const Bytes built = behind.Build();
  const Bytes rest(built.begin() + 12, built.end());
  const fixtures::MemorySource source(Rf64(28 + 12, 1, {{"JUNK", 100}}, rest));
  chunkio::ChunkReader reader(source);
  const chunkio::MMCKINFO form = chunkio::DescendIntoWaveForm(reader);
  chunkio::MMCKINFO fmt{};
  fmt.ckid = chunkio::kFmt;
  ASSERT_EQ(reader.Descend(fmt, &form, chunkio::MMIO_FINDCHUNK), chunkio::ChunkResult::kOk);
  EXPECT_EQ(fmt.data_offset64, 12 + 8 + 40 + 8 + 100 + 8);
}

}  // namespace
