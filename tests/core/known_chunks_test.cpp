// Where the audio ends when its size field is lost: chunks with known identifiers that fill the
// end of the file are found, and nothing else is taken for them.

#include "header/known_chunks.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <random>
#include <string>

#include "support/memory_source.h"
#include "support/riff_builder.h"

namespace {

using fixtures::Bytes;

constexpr std::uint64_t kDataOffset = 44;
constexpr std::uint64_t kMiB = 1024 * 1024;

// A chunk's bytes: header, data, pad byte.
Bytes ChunkBytes(const std::string& id, std::size_t size, bool pad = true) {
  Bytes out;
  fixtures::PutText(out, id);
  fixtures::PutLe32(out, static_cast<std::uint32_t>(size));
  out.resize(out.size() + size, 'x');
  if (pad && size % 2) out.push_back(0);
  return out;
}

// A header of kDataOffset bytes, `audio` bytes of samples, then `tail`.
Bytes FileOf(std::size_t audio, const Bytes& tail) {
  Bytes file = fixtures::CanonicalWave(0).Build();
  const Bytes samples = fixtures::Samples(audio);
  file.insert(file.end(), samples.begin(), samples.end());
  file.insert(file.end(), tail.begin(), tail.end());
  return file;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

Bytes Repeat(const Bytes& part, int times) {
  Bytes out;
  for (int i = 0; i < times; ++i) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// The look reads its MiB and the zero bytes in front of it, give or take a block.
constexpr std::uint64_t kMostRead = header::kLastMiB + 2 * chunkio::BlockReader::kBlockBytes;

std::uint64_t ZerosAtTheEnd(const Bytes& file) {
  std::uint64_t zeros = 0;
  while (zeros < file.size() && file[file.size() - 1 - zeros] == 0) ++zeros;
  return zeros;
}

std::optional<std::uint64_t> Find(const fixtures::MemorySource& source) {
  chunkio::BlockReader blocks(source);
  header::FileEnd end(blocks, kDataOffset);
  return header::FindKnownChunksAtEnd(blocks, end, kDataOffset);
}

struct Case {
  const char* name;
  std::size_t audio;
  Bytes tail;
  std::optional<std::uint64_t> found;  // where the chunks start, from the data offset
};
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

const Case kCases[] = {
    {"cue", 1000, ChunkBytes("cue ", 28), 1000},
    {"smpl_inst", 1000, Concat({ChunkBytes("smpl", 36), ChunkBytes("inst", 7)}), 1000},
    {"info_then_fact", 1000, Concat({ChunkBytes("LIST", 46), ChunkBytes("fact", 4)}), 1000},
    {"levl", 1000, ChunkBytes("levl", 380), 1000},
    {"id3_odd_without_last_pad", 1000, ChunkBytes("id3 ", 11, false), 1000},
    {"chunks_then_zeros", 1000, Concat({ChunkBytes("cue ", 28), Bytes(4096, 0)}), 1000},
    // The first place the chain can start: the odd audio's pad byte is counted, not skipped.
    {"behind_odd_audio_and_pad", 955, Concat({Bytes{0}, ChunkBytes("cue ", 28)}), 956},
    {"odd_distance", 955, ChunkBytes("cue ", 28), std::nullopt},
    {"unknown_identifier", 1000, ChunkBytes("abcd", 28), std::nullopt},
    {"zeros_alone", 1000, Bytes(4096, 0), std::nullopt},
    {"last_chunk_cut_off", 1000, ChunkBytes("cue ", 28), std::nullopt},  // cut below
    {"garbage_behind", 1000, Concat({ChunkBytes("cue ", 28), Bytes{0x80, 0x81}}), std::nullopt},
    {"ds64_is_no_tail", 1000, ChunkBytes("ds64", 28), std::nullopt},
    // The search reads the window backwards in blocks; chains and zeros cross their edges.
    {"many_chunks_across_blocks", 1000, Repeat(ChunkBytes("cue ", 28), 3000), 1000},
    {"zeros_across_blocks", 1000, Concat({ChunkBytes("cue ", 28), Bytes(65000, 0)}), 1000},
    // Zero bytes behind a chunk are never audio, however many.
    {"any_number_of_zeros", 1000, Concat({ChunkBytes("cue ", 28), Bytes(200000, 0)}), 1000},
    {"id3v1_tag_behind", 1000, Concat({ChunkBytes("cue ", 28), Bytes{'T', 'A', 'G'}, Bytes(125, 'a')}), 1000},
    {"zeros_then_id3v1_tag", 1000,
     Concat({ChunkBytes("cue ", 28), Bytes(3000, 0), Bytes{'T', 'A', 'G'}, Bytes(125, 0)}), 1000},
    // A writer that left the pad byte out: the chain goes on right behind the odd chunk's data,
    // at an odd distance from the audio's start.
    {"unpadded_odd_chunk_inside", 1000, Concat({ChunkBytes("iXML", 69, false), ChunkBytes("cue ", 28)}), 1000},
    {"padded_odd_chunk_inside", 1000, Concat({ChunkBytes("iXML", 69), ChunkBytes("cue ", 28)}), 1000},
    // An empty chunk's size field lies in the zero bytes that end the file.
    {"empty_chunk_behind_two_bytes", 2, ChunkBytes("cue ", 0), 2},
    {"unpadded_odd_list_then_id3", 1000, Concat({ChunkBytes("LIST", 41, false), ChunkBytes("id3 ", 64)}), 1000},
    // A window whose first byte lies an odd distance behind the data: chunks there are no tail.
    {"odd_distance_at_the_window_start", 1001, ChunkBytes("JUNK", kMiB - 8), std::nullopt},
    {"starts_before_the_last_mib", 1000, ChunkBytes("JUNK", kMiB), std::nullopt},
    {"starts_one_step_before_the_last_mib", 1000, ChunkBytes("JUNK", kMiB - 6), std::nullopt},
    // The first place the look tries: exactly a MiB in front of the end.
    {"starts_at_the_first_place_of_the_last_mib", 1000, ChunkBytes("JUNK", kMiB - 8), 1000},
    {"ends_in_the_last_mib", 1000,
     Concat({Bytes(kMiB, 0x80), ChunkBytes("JUNK", 100), ChunkBytes("cue ", 28)}), 1000 + kMiB},
};

class KnownChunks : public ::testing::TestWithParam<Case> {};

TEST_P(KnownChunks, FoundExactlyWhereTheyStart) {
  const Case& c = GetParam();
  Bytes file = FileOf(c.audio, c.tail);
  if (std::string(c.name) == "last_chunk_cut_off") file.resize(file.size() - 3);
  const fixtures::MemorySource source(file);
  const auto found = Find(source);
  if (c.found) {
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(*found - kDataOffset, *c.found);
  } else {
    EXPECT_FALSE(found.has_value()) << "at " << (found ? *found - kDataOffset : 0);
  }
  EXPECT_LE(source.bytes_read, kMostRead + ZerosAtTheEnd(file));
}

INSTANTIATE_TEST_SUITE_P(Tails, KnownChunks, ::testing::ValuesIn(kCases),
                         [](const auto& p) { return std::string(p.param.name); });

// Audio of every kind of byte, 8-bit and 16-bit alike, never reads as a chain.
TEST(KnownChunksInAudio, RandomBytesNeverChain) {
  std::mt19937 random(7);
  for (int round = 0; round < 20; ++round) {
    Bytes file = FileOf(0, {});
    for (int i = 0; i < 256 * 1024; ++i) file.push_back(static_cast<std::uint8_t>(random()));
    const fixtures::MemorySource source(file);
    EXPECT_FALSE(Find(source).has_value()) << round;
  }
}

// Thousands of empty chunks that lead nowhere are walked once each, not once per start: a
// milliseconds' job, where a walk from every start takes the better part of a minute.
TEST(KnownChunksInAudio, ALongFalseChainStaysCheap) {
  Bytes tail;
  for (int i = 0; i < 100'000; ++i) fixtures::PutText(tail, std::string("JUNK\0\0\0\0", 8));
  tail.push_back(0x80);
  tail.push_back(0x81);
  const fixtures::MemorySource source(FileOf(1000, tail));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(Find(source).has_value());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_LE(source.bytes_read, kMostRead);
}

}  // namespace
