// Layouts the correction fuzzer brought up. Whatever the layout, a correction changes nothing
// but the two size fields and writes sound values, and a second correction writes the same
// bytes again.
//
// Data sizes once counted the bytes behind an INFO list (another chunk, stray bytes, the list's
// pad byte) as audio, so the data chunk ended inside the list's header and the next correction
// wrote yet another size. The data now ends where the chunks behind it begin, or at the list.
//
// Two more findings were faults of the correction; their tests, at the end, state the sound
// result.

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
};
void PrintTo(const Layout& value, std::ostream* out) { *out << value.name; }

const Layout kLayouts[] = {
    {"list_ends_file",
     [] {
       Riff riff = fixtures::CanonicalWave(64);
       return Tags(riff).RiffSize(0).Build();
     },
     64},
    {"chunk_between_data_and_list",
     [] {
       Riff riff = fixtures::CanonicalWave(64);
       riff.Chunk("fact", {0x20, 0, 0, 0});
       return Tags(riff).RiffSize(0).Build();
     },
     64},
    // A sound file: data, its INFO list, then another chunk.
    {"chunk_behind_list",
     [] {
       Riff riff = fixtures::CanonicalWave(64);
       return Tags(riff).Chunk("id3 ", Bytes(8, 'I')).Build();
     },
     64},
    // The fuzzer's case, reduced: two bytes of junk behind the list.
    {"junk_behind_list",
     [] {
       Riff riff = fixtures::CanonicalWave(64);
       return Tags(riff).Append({0, 0}).RiffSize(0).Build();
     },
     64},
    // The same with a LIST "INFO" header in the junk where the old size (file size - data
    // offset - list size) ended, whose size field reaches past the end of the file.
    {"list_header_where_data_ends",
     [] {
       Riff riff = fixtures::CanonicalWave(64);
       Tags(riff).Chunk("JUNK", {1, 2, 3, 4});
       return riff.ChunkSized("LIST", 0x7FFF'FFF0, {'I', 'N', 'F', 'O'}).Append(Bytes(12, 0x80))
           .RiffSize(0).Build();
     },
     64},
    // A LIST whose size field (0) cannot even hold its type code, with its type code behind:
    // still taken for an INFO list, and the audio ends at its header.
    {"list_smaller_than_its_type",
     [] {
       Riff riff = fixtures::CanonicalWave(64);
       return riff.ChunkSized("LIST", 0, {'I', 'N', 'F', 'O'}).RiffSize(0).Build();
     },
     64},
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
  EXPECT_TRUE(header::CorrectFile(again));
  EXPECT_TRUE(fixtures::ReadFile(path) == after) << "a second correction wrote other bytes";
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
    // An INFO list of odd size (an unpadded last text), with its pad byte ending the file. The
    // pad byte behind the list was counted as audio: 65 was written and the data chunk
    // swallowed the "L" of "LIST". The list's pad byte belongs to the list: 64.
    {"odd_info_list",
     [] {
       Riff riff = fixtures::CanonicalWave(64);
       riff.Chunk("LIST", {'I', 'N', 'F', 'O', 'I', 'N', 'A', 'M', 3, 0, 0, 0, 'a', 'b', 'c'});
       return riff.RiffSize(0).Build();
     },
     nullptr, 64},
};

class FixedFinding : public ::testing::TestWithParam<FaultCase> {};
TEST_P(FixedFinding, SoundResult) { ExpectSoundResult(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Cases, FixedFinding, ::testing::ValuesIn(kFixed),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
