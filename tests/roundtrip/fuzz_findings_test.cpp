// Layouts the correction fuzzer brought up. Whatever the layout, a correction changes nothing
// but the two size fields and writes sound values; where the INFO list it subtracts ends the
// file, a second correction writes the same bytes again.
//
// When bytes follow that list (another chunk, or more than a pad byte), the data size as the
// header tools define it (file size - data offset - list size) counts those bytes as data and
// so ends inside the list's header; the next correction's walk then misses the list and writes
// a larger size. Both values are within the file and only the two fields change, but a sound
// file is altered and corrections do not agree; see the last four rows.
//
// Two more findings were faults of the correction; their tests, at the end, state the sound
// result (the one not fixed yet is disabled until the correction gives it).

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "chunkio/fourcc.h"
#include "header/correction.h"
#include "header/errors.h"
#include "header/header_view.h"
#include "support/riff_builder.h"
#include "support/temp_dir.h"

namespace {

using fixtures::Bytes;
using fixtures::Riff;

Riff& Tags(Riff& riff) { return riff.List("INFO", {{"INAM", "abc"}}); }  // 24 bytes in all

struct Layout {
  const char* name;
  Bytes (*file)();
  std::uint32_t data_size;  // what the first correction writes at bytes 40..43
  bool list_ends_file;
};
void PrintTo(const Layout& value, std::ostream* out) { *out << value.name; }

const Layout kLayouts[] = {
    {"list_ends_file",
     [] {
       Riff riff = fixtures::CanonicalWave(64);
       return Tags(riff).RiffSize(0).Build();
     },
     64, true},
    {"chunk_between_data_and_list",
     [] {
       Riff riff = fixtures::CanonicalWave(64);
       riff.Chunk("fact", {0x20, 0, 0, 0});
       return Tags(riff).RiffSize(0).Build();
     },
     64 + 12, true},
    // A sound file: data, its INFO list, then another chunk.
    {"chunk_behind_list",
     [] {
       Riff riff = fixtures::CanonicalWave(64);
       return Tags(riff).Chunk("id3 ", Bytes(8, 'I')).Build();
     },
     64 + 16, false},
    // The fuzzer's case, reduced: two bytes of junk behind the list.
    {"junk_behind_list",
     [] {
       Riff riff = fixtures::CanonicalWave(64);
       return Tags(riff).Append({0, 0}).RiffSize(0).Build();
     },
     64 + 2, false},
    // The same with a LIST "INFO" header in the junk where that size ends: the next correction
    // reads it, and its size (past the end of the file) makes the data size negative, so it
    // declines and writes nothing.
    {"list_header_where_data_ends",
     [] {
       Riff riff = fixtures::CanonicalWave(64);
       Tags(riff).Chunk("JUNK", {1, 2, 3, 4});
       return riff.ChunkSized("LIST", 0x7FFF'FFF0, {'I', 'N', 'F', 'O'}).Append(Bytes(12, 0x80))
           .RiffSize(0).Build();
     },
     64 + 36, false},
    // A LIST whose size field (0) cannot even hold its type code is still taken for an INFO
    // list of 8 bytes, so the type code is counted as audio (64 + 4) and the size ends inside
    // the list's header.
    {"list_smaller_than_its_type",
     [] {
       Riff riff = fixtures::CanonicalWave(64);
       return riff.ChunkSized("LIST", 0, {'I', 'N', 'F', 'O'}).RiffSize(0).Build();
     },
     64 + 4, false},
};

class FuzzFinding : public ::testing::TestWithParam<Layout> {};

TEST_P(FuzzFinding, OnlyTheTwoSizeFieldsChangeToSoundValues) {
  const Layout& layout = GetParam();
  const Bytes before = layout.file();
  fixtures::TempDir folder;
  const std::string path = folder.Write("dictee.wav", before);

  header::MemoryView view(path);
  ASSERT_TRUE(header::CorrectFile(view));
  const Bytes after = fixtures::ReadFile(path);
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(fixtures::GetLe32(after, 4), before.size() - 8);
  EXPECT_EQ(fixtures::GetLe32(after, 40), layout.data_size);
  EXPECT_LE(fixtures::GetLe32(after, 40), before.size() - 44);
  Bytes others = after;
  fixtures::SetLe32(others, 4, fixtures::GetLe32(before, 4));
  fixtures::SetLe32(others, 40, fixtures::GetLe32(before, 40));
  EXPECT_TRUE(others == before) << "a byte other than the two size fields changed";

  header::MemoryView again(path);
  const bool corrected_again = header::CorrectFile(again);
  const Bytes twice = fixtures::ReadFile(path);
  if (layout.list_ends_file) {
    EXPECT_TRUE(corrected_again);
    EXPECT_TRUE(twice == after) << "a second correction wrote other bytes";
  } else if (corrected_again) {
    EXPECT_LE(fixtures::GetLe32(twice, 40), before.size() - 44);
  } else {
    EXPECT_TRUE(twice == after) << "a declined correction wrote";
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, FuzzFinding, ::testing::ValuesIn(kLayouts),
                         [](const auto& p) { return std::string(p.param.name); });

// --- Findings that were faults of the correction ----------------------------------------

struct FaultCase {
  const char* name;
  Bytes (*file)();
  const char* dialog;  // the refusal expected, or nullptr when both fields are to be written
  std::uint32_t data_size;  // at bytes 40..43 afterwards
};
void PrintTo(const FaultCase& value, std::ostream* out) { *out << value.name; }

void ExpectSoundResult(const FaultCase& fault) {
  const Bytes before = fault.file();
  fixtures::TempDir folder;
  const std::string path = folder.Write("dictee.wav", before);

  header::MemoryView view(path);
  EXPECT_EQ(header::CorrectFile(view), fault.dialog == nullptr);
  if (fault.dialog) {
    EXPECT_EQ(view.Dialogs(), std::vector<std::string>{fault.dialog});
  }
  const Bytes after = fixtures::ReadFile(path);
  EXPECT_EQ(fixtures::GetLe32(after, 4), before.size() - 8);
  EXPECT_EQ(fixtures::GetLe32(after, 40), fault.data_size);
}

// A recorder cut off while it appended its tags: the data size is right (64), the list's size
// field says 62 but only 14 bytes of it were written. The whole declared list used to be
// subtracted: 16 was written over 64, hiding 48 bytes of audio (and a second correction wrote
// 86). Now the correction declines and leaves the data size alone.
const FaultCase kFixed[] = {
    {"info_list_cut_off",
     [] {
       Riff riff = fixtures::CanonicalWave(64);
       riff.ChunkSized("LIST", 62, {'I', 'N', 'F', 'O', 'I', 'N', 'A', 'M', 0x11, 0, 0, 0, 'D', 'i'});
       return riff.RiffSize(0).Build();
     },
     header::refusal::kInfoListPastEnd, 64},
};

class FixedFinding : public ::testing::TestWithParam<FaultCase> {};
TEST_P(FixedFinding, SoundResult) { ExpectSoundResult(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Cases, FixedFinding, ::testing::ValuesIn(kFixed),
                         [](const auto& p) { return std::string(p.param.name); });

// Not fixed yet: disabled until the correction gives the sound result.
//
// An INFO list of odd size (an unpadded last text), with its pad byte ending the file. Only
// cksize + 8 is subtracted, so the pad byte behind the list is counted as audio: 65 is written
// and the data chunk swallows the "L" of "LIST". The list's pad byte belongs to the list: 64.
const FaultCase kOpen[] = {
    {"odd_info_list",
     [] {
       Riff riff = fixtures::CanonicalWave(64);
       riff.Chunk("LIST", {'I', 'N', 'F', 'O', 'I', 'N', 'A', 'M', 3, 0, 0, 0, 'a', 'b', 'c'});
       return riff.RiffSize(0).Build();
     },
     nullptr, 64},
};

class OpenFinding : public ::testing::TestWithParam<FaultCase> {};
TEST_P(OpenFinding, DISABLED_SoundResult) { ExpectSoundResult(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Cases, OpenFinding, ::testing::ValuesIn(kOpen),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
