// The correction of RF64 and BW64 files in their ds64 chunk, and the promotion of a RIFF file
// past 4 GiB into RF64. Small files are built in code; files past 4 GiB are sparse: a header, a
// hole of silence, sometimes a tail.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "header/correction.h"
#include "chunkio/fourcc.h"
#include "header/errors.h"
#include "header/header_view.h"
#include "support/riff_builder.h"
#include "support/temp_dir.h"

namespace {

using fixtures::Bytes;
using fixtures::Riff;
using header::FieldChange;
using header::MemoryView;
using header::ValueLabel;

// The 32-bit fields and the three ds64 sizes of the usual RF64 layout.
constexpr std::size_t kRiffField = 4, kDs64Riff = 20, kDs64Data = 28, kDs64Samples = 36;
constexpr std::size_t kDataField = 76;  // ds64 at 12, "fmt " at 48, data header at 72

Riff Layout() {
  Riff riff;
  riff.Chunk("ds64", Bytes(28, 0)).Chunk("fmt ", fixtures::PcmFormat(8000, 1, 16));
  return riff;
}

struct WideCase {
  const char* name;
  Bytes good;
  std::function<void(Bytes&)> damage;
};
void PrintTo(const WideCase& c, std::ostream* out) { *out << c.name; }

void Ds64(Bytes& b, std::uint64_t riff, std::uint64_t data, std::uint64_t samples) {
  fixtures::SetLe64(b, kDs64Riff, riff);
  fixtures::SetLe64(b, kDs64Data, data);
  fixtures::SetLe64(b, kDs64Samples, samples);
}

std::vector<WideCase> WideCases() {
  const Bytes plain = fixtures::CanonicalRf64(1000);
  Riff tagged_riff = Layout();
  tagged_riff.Chunk("data", fixtures::Samples(1000)).List("INFO", {{"INAM", "Réunion"}});
  const Bytes tagged = fixtures::Wide(tagged_riff.Build(), 2);
  Riff marked_riff = Layout();
  marked_riff.Chunk("data", fixtures::Samples(1000)).Chunk("cue ", Bytes(28, 0));
  const Bytes marked = fixtures::Wide(marked_riff.Build(), 2);
  const auto nothing = [](Bytes&) {};
  return {
      {"healthy", plain, nothing},
      {"healthy_bw64", fixtures::CanonicalRf64(1000, "BW64"), nothing},
      {"healthy_with_cue", marked, nothing},
      // Written into a pipe: the writer could not go back to fill in ds64.
      {"ds64_zero", plain, [](Bytes& b) { Ds64(b, 0, 0, 0); }},
      {"ds64_zero_bw64", fixtures::CanonicalRf64(1000, "BW64"), [](Bytes& b) { Ds64(b, 0, 0, 0); }},
      {"ds64_stale", plain, [](Bytes& b) { Ds64(b, 500, 400, 200); }},
      {"fields_zero", plain,
       [](Bytes& b) {
         fixtures::SetLe32(b, kRiffField, 0);
         fixtures::SetLe32(b, kDataField, 0);
       }},
      {"info_list_ends_file_ds64_zero", tagged, [](Bytes& b) { Ds64(b, 0, 0, 0); }},
      {"cue_behind_riff_size_zero", marked, [](Bytes& b) { fixtures::SetLe64(b, kDs64Riff, 0); }},
      // The data size lost: the marker chunk at the end stays out of the audio.
      {"cue_behind_ds64_zero", marked, [](Bytes& b) { Ds64(b, 0, 0, 0); }},
      {"cue_behind_data_field_zero", marked, [](Bytes& b) { fixtures::SetLe32(b, kDataField, 0); }},
  };
}

class WideRepair : public ::testing::TestWithParam<WideCase> {
 protected:
  fixtures::TempDir dir_;
};

TEST_P(WideRepair, GivesBackTheGoodFileAndSettles) {
  const WideCase& c = GetParam();
  Bytes damaged = c.good;
  c.damage(damaged);
  const std::string path = dir_.Write("f.wav", damaged);
  MemoryView view(path);
  ASSERT_TRUE(header::CorrectFile(view)) << testing::PrintToString(view.Dialogs());
  EXPECT_TRUE(fixtures::ReadFile(path) == c.good);
  EXPECT_EQ(view.Caption(ValueLabel::kRiff), std::to_string(c.good.size() - 8));
  EXPECT_EQ(view.Caption(ValueLabel::kRiffHex), "FFFFFFFF");
  EXPECT_EQ(view.Caption(ValueLabel::kOffsetData), "80");
  EXPECT_EQ(view.Caption(ValueLabel::kData), "1000");
  EXPECT_EQ(view.Caption(ValueLabel::kDataHex), "FFFFFFFF");

  std::vector<FieldChange> again;
  ASSERT_TRUE(header::CorrectFile(view, header::CorrectionMode::kWrite, &again));
  EXPECT_TRUE(fixtures::ReadFile(path) == c.good);
  for (const FieldChange& change : again) EXPECT_EQ(change.before, change.after) << change.field;
}

INSTANTIATE_TEST_SUITE_P(Files, WideRepair, ::testing::ValuesIn(WideCases()),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(WideCorrection, NamesEveryFieldItWrites) {
  fixtures::TempDir dir;
  Bytes file = fixtures::CanonicalRf64(1000);
  Ds64(file, 0, 0, 0);
  MemoryView view(dir.Write("f.wav", file));
  std::vector<FieldChange> changes;
  ASSERT_TRUE(header::CorrectFile(view, header::CorrectionMode::kDryRun, &changes));
  using header::FieldKind;
  EXPECT_EQ(changes, (std::vector<FieldChange>{{"RIFF size field", FieldKind::kSize32, 0xFFFFFFFF, 0xFFFFFFFF},
                                               {"RIFF size", FieldKind::kSize64, 0, 1072},
                                               {"data size", FieldKind::kSize64, 0, 1000},
                                               {"data size field", FieldKind::kSize32, 0xFFFFFFFF, 0xFFFFFFFF},
                                               {"sample count", FieldKind::kSize64, 0, 500}}));
}

// The sample count is the data size over the block size for PCM and IEEE float audio, plain or
// extensible; other formats keep theirs.
TEST(WideCorrection, SampleCountOnlyForPcmAndFloat) {
  const auto format = [](std::uint16_t tag, std::uint16_t sub_tag, std::uint8_t guid_end) {
    Bytes fmt = fixtures::PcmFormat(8000, 2, 16);  // block of 4 bytes
    fixtures::SetLe32(fmt, 0, tag | 2u << 16);
    if (tag == 0xFFFE) {
      fixtures::PutLe16(fmt, 22);
      fixtures::PutLe16(fmt, 16);
      fixtures::PutLe32(fmt, 3);
      fixtures::PutLe16(fmt, sub_tag);
      const std::uint8_t guid_tail[] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                        0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B};
      fmt.insert(fmt.end(), std::begin(guid_tail), std::end(guid_tail));
      fmt.push_back(guid_end);
    }
    return fmt;
  };
  struct Row {
    const char* name;
    Bytes fmt;
    std::uint64_t samples;  // afterwards; 7 where it is left alone
  };
  const Row rows[] = {
      {"pcm", format(1, 0, 0), 250},
      {"float", format(3, 0, 0), 250},
      {"extensible_pcm", format(0xFFFE, 1, 0x71), 250},
      {"extensible_float", format(0xFFFE, 3, 0x71), 250},
      {"alaw", format(6, 0, 0), 7},
      {"extensible_other_guid", format(0xFFFE, 1, 0x72), 7},
  };
  fixtures::TempDir dir;
  for (const Row& row : rows) {
    Riff riff;
    riff.Chunk("ds64", Bytes(28, 0)).Chunk("fmt ", row.fmt).Chunk("data", fixtures::Samples(1000));
    Bytes file = fixtures::Wide(riff.Build(), 4);
    Ds64(file, 0, 0, 7);
    const std::string path = dir.Write("f.wav", file);
    MemoryView view(path);
    ASSERT_TRUE(header::CorrectFile(view)) << row.name;
    EXPECT_EQ(fixtures::GetLe64(fixtures::ReadFile(path), kDs64Samples), row.samples) << row.name;
  }
}

// A format chunk behind the audio is reached only through the data chunk's size: the sample
// count is counted in the repair that corrects that size (a second repair once did it), whatever
// the stale size skipped.
TEST(WideCorrection, SampleCountFromAFormatBehindTheAudio) {
  Riff riff;
  riff.Chunk("ds64", Bytes(28, 0)).Chunk("data", fixtures::Samples(1000));
  riff.Chunk("fmt ", fixtures::PcmFormat(8000, 1, 16));
  const Bytes good = fixtures::Wide(riff.Build(), 2);
  constexpr std::size_t kFieldHere = 52;  // the data header right behind ds64
  const std::function<void(Bytes&)> damages[] = {
      [](Bytes& b) { Ds64(b, 0, 0, 0); },
      [](Bytes& b) { Ds64(b, 0, std::uint64_t{1} << 40, 0); },
      [](Bytes& b) {  // a size in the 32-bit field itself, not the sign of one in ds64
        Ds64(b, 0, 0, 0);
        fixtures::SetLe32(b, kFieldHere, 0x7FFFFFFF);
      },
  };
  fixtures::TempDir dir;
  for (std::size_t i = 0; i < std::size(damages); ++i) {
    Bytes damaged = good;
    damages[i](damaged);
    const std::string path = dir.Write("f.wav", damaged);
    MemoryView view(path);
    ASSERT_TRUE(header::CorrectFile(view)) << i;
    EXPECT_TRUE(fixtures::ReadFile(path) == good) << i;
  }
}

TEST(WideCorrection, DeclinesAnRf64FileWithoutDs64) {
  fixtures::TempDir dir;
  Bytes file = fixtures::CanonicalRf64(1000);
  std::copy_n("JUNK", 4, file.begin() + 12);
  const std::string path = dir.Write("f.wav", file);
  MemoryView view(path);
  EXPECT_FALSE(header::CorrectFile(view));
  EXPECT_EQ(view.Dialogs(), std::vector<std::string>{header::refusal::kNoDs64});
  EXPECT_TRUE(fixtures::ReadFile(path) == file);
}

// ---- Past 4 GiB: sparse files ----------------------------------------------------------------

constexpr std::uint64_t kGiB = 1ull << 30;

// Writes `bytes` at `at` into the file, which grows as needed (the gap stays a hole).
void WriteAt(const std::string& path, std::uint64_t at, const Bytes& bytes) {
  if (!std::filesystem::exists(path)) std::ofstream(path, std::ios::binary);
  std::fstream out(path, std::ios::in | std::ios::out | std::ios::binary);
  out.seekp(static_cast<std::streamoff>(at));
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
Bytes ReadAt(const std::string& path, std::uint64_t at, std::size_t n) {
  Bytes bytes(n);
  std::ifstream in(path, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(at));
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(n));
  return bytes;
}

TEST(PastFourGiB, Rf64WithAnInfoListEndingTheFile) {
  fixtures::TempDir dir;
  const std::string path = (dir.path() / "long.wav").string();
  Bytes head = fixtures::CanonicalRf64(0);
  Ds64(head, 0, 0, 0);  // cut off before ds64 was filled in
  const std::uint64_t data = 5 * kGiB;
  const Bytes info = Riff().List("INFO", {{"INAM", "Réunion"}}).Build();
  const Bytes list(info.begin() + 12, info.end());
  WriteAt(path, 0, head);
  WriteAt(path, head.size() + data, list);
  const std::uint64_t size = std::filesystem::file_size(path);

  MemoryView view(path);
  ASSERT_TRUE(header::CorrectFile(view)) << testing::PrintToString(view.Dialogs());
  const Bytes after = ReadAt(path, 0, head.size());
  EXPECT_EQ(fixtures::GetLe64(after, kDs64Riff), size - 8);
  EXPECT_EQ(fixtures::GetLe64(after, kDs64Data), data);
  EXPECT_EQ(fixtures::GetLe64(after, kDs64Samples), data / 2);
  EXPECT_EQ(view.Caption(ValueLabel::kData), std::to_string(data));
  EXPECT_EQ(view.Caption(ValueLabel::kInfoChunk), std::to_string(list.size()));
  EXPECT_TRUE(ReadAt(path, head.size() + data, list.size()) == list);
  EXPECT_EQ(std::filesystem::file_size(path), size);
}

// A long recording cut off with a JUNK chunk kept for ds64, as converters reserve it.
Bytes RiffWithJunk(std::uint32_t junk_bytes, std::uint8_t filler = 0) {
  Riff riff;
  riff.Chunk("JUNK", Bytes(junk_bytes, filler)).Chunk("fmt ", fixtures::PcmFormat(48000, 2, 16));
  riff.ChunkSized("data", 0, {});
  return riff.RiffSize(0).Build();
}

TEST(PastFourGiB, RiffWithRoomBecomesRf64) {
  fixtures::TempDir dir;
  const std::string path = (dir.path() / "long.wav").string();
  // What the JUNK chunk held is no table: the whole of it is zeroed, nothing else.
  const Bytes head = RiffWithJunk(28, 'j');
  WriteAt(path, 0, head);
  const std::uint64_t size = 4 * kGiB + kGiB / 2;
  std::filesystem::resize_file(path, size);

  MemoryView view(path);
  std::vector<FieldChange> changes;
  ASSERT_TRUE(header::CorrectFile(view, header::CorrectionMode::kWrite, &changes))
      << testing::PrintToString(view.Dialogs());
  Bytes expected = head;
  std::fill_n(expected.begin() + 20, 28, 0);
  std::copy_n("RF64", 4, expected.begin());
  std::copy_n("ds64", 4, expected.begin() + 12);
  fixtures::SetLe32(expected, 4, 0xFFFFFFFF);
  fixtures::SetLe32(expected, kDataField, 0xFFFFFFFF);
  Ds64(expected, size - 8, size - 80, (size - 80) / 4);
  EXPECT_TRUE(ReadAt(path, 0, head.size()) == expected);
  EXPECT_EQ(std::filesystem::file_size(path), size);
  EXPECT_EQ(changes.front(), (FieldChange{"form", header::FieldKind::kIdentifier, chunkio::kRiff,
                                          chunkio::MakeFourCC('R', 'F', '6', '4')}));

  // Corrected again as the RF64 file it now is: nothing changes.
  std::vector<FieldChange> again;
  ASSERT_TRUE(header::CorrectFile(view, header::CorrectionMode::kWrite, &again));
  EXPECT_TRUE(ReadAt(path, 0, head.size()) == expected);
  for (const FieldChange& change : again) EXPECT_EQ(change.before, change.after) << change.field;
}

// A JUNK chunk too small for ds64, none at all, or one whose size field overstates it: zeroing
// what that field claims would wipe the format and the start of the audio.
Bytes JunkSizeOverstated() {
  Bytes head = RiffWithJunk(28);
  fixtures::SetLe32(head, 16, 65536);
  return head;
}

TEST(PastFourGiB, RiffWithoutRoomIsDeclinedUntouched) {
  fixtures::TempDir dir;
  for (const Bytes& head : {RiffWithJunk(20), fixtures::CanonicalWave(0).RiffSize(0).Build(),
                            JunkSizeOverstated()}) {
    const std::string path = (dir.path() / "long.wav").string();
    std::filesystem::remove(path);
    WriteAt(path, 0, head);
    std::filesystem::resize_file(path, 4 * kGiB + kGiB / 2);
    MemoryView view(path);
    EXPECT_FALSE(header::CorrectFile(view));
    EXPECT_EQ(view.Dialogs(), std::vector<std::string>{header::refusal::kTooLargeNoRoom});
    EXPECT_TRUE(ReadAt(path, 0, head.size()) == head);
  }
}

// A JUNK chunk of 28 bytes, then `chunks` (a data chunk of size 0 among them), with the JUNK
// chunk's size made to lead onto the chunk `landing_on`: what it then claims holds the chunks
// in between, which the promotion would zero.
Bytes JunkLandingOn(const std::vector<std::pair<std::string, Bytes>>& chunks, const std::string& landing_on) {
  Riff riff;
  riff.Chunk("JUNK", Bytes(28, 0));
  for (const auto& [id, data] : chunks) riff.Chunk(id, data);
  Bytes head = riff.RiffSize(0).Build();
  const std::size_t landing = fixtures::SizeFieldOf(head, landing_on) - 4;
  fixtures::SetLe32(head, 16, static_cast<std::uint32_t>(landing - 20));
  return head;
}

TEST(PastFourGiB, JunkSizeLandingOnAnotherChunkIsDeclinedUntouched) {
  const Bytes fmt = fixtures::PcmFormat(48000, 2, 16);
  const Bytes list = Riff().List("INFO", {{"INAM", "Réunion"}}).Build();
  const Bytes list_body(list.begin() + 20, list.end());  // behind "RIFF", its size, "WAVE", "LIST", its size
  const Bytes bext(602, 'b');
  struct Row {
    const char* name;
    Bytes head;
  };
  const Row rows[] = {
      {"on_the_data_header", JunkLandingOn({{"fmt ", fmt}, {"data", {}}}, "data")},
      {"on_a_list_behind_the_format", JunkLandingOn({{"fmt ", fmt}, {"LIST", list_body}, {"data", {}}}, "LIST")},
      {"on_the_format_past_a_list", JunkLandingOn({{"LIST", list_body}, {"fmt ", fmt}, {"data", {}}}, "fmt ")},
      {"on_the_format_past_a_bext", JunkLandingOn({{"bext", bext}, {"fmt ", fmt}, {"data", {}}}, "fmt ")},
  };
  fixtures::TempDir dir;
  for (const Row& row : rows) {
    const std::string path = (dir.path() / (std::string(row.name) + ".wav")).string();
    WriteAt(path, 0, row.head);
    const std::uint64_t size = 4 * kGiB + kGiB / 2;
    std::filesystem::resize_file(path, size);
    MemoryView view(path);
    EXPECT_FALSE(header::CorrectFile(view)) << row.name;
    EXPECT_EQ(view.Dialogs(), std::vector<std::string>{header::refusal::kTooLargeNoRoom}) << row.name;
    EXPECT_TRUE(ReadAt(path, 0, row.head.size() + 64) == [&] {
      Bytes whole = row.head;
      whole.resize(row.head.size() + 64, 0);
      return whole;
    }()) << row.name << ": a byte changed";
    EXPECT_EQ(std::filesystem::file_size(path), size) << row.name;
  }
}

// An odd JUNK chunk keeps its pad byte: the format behind it is found there and kept, and the
// ds64 chunk that replaces it keeps the JUNK chunk's size and pad.
TEST(PastFourGiB, OddJunkChunkWithItsPadByteBecomesDs64) {
  fixtures::TempDir dir;
  const std::string path = (dir.path() / "long.wav").string();
  Riff riff;
  riff.Chunk("JUNK", Bytes(29, 'j')).Chunk("fmt ", fixtures::PcmFormat(48000, 2, 16));
  riff.ChunkSized("data", 0, {});
  const Bytes head = riff.RiffSize(0).Build();  // JUNK at 12, its pad at 49, fmt at 50, data at 74
  ASSERT_EQ(head.size(), 82u);
  WriteAt(path, 0, head);
  const std::uint64_t size = 4 * kGiB + kGiB / 2 + 2;
  std::filesystem::resize_file(path, size);

  MemoryView view(path);
  ASSERT_TRUE(header::CorrectFile(view)) << testing::PrintToString(view.Dialogs());
  Bytes expected = head;
  std::copy_n("RF64", 4, expected.begin());
  fixtures::SetLe32(expected, 4, 0xFFFFFFFF);
  std::copy_n("ds64", 4, expected.begin() + 12);
  std::fill_n(expected.begin() + 20, 29, 0);
  fixtures::SetLe32(expected, 78, 0xFFFFFFFF);
  Ds64(expected, size - 8, size - 82, (size - 82) / 4);
  EXPECT_TRUE(ReadAt(path, 0, head.size()) == expected) << testing::PrintToString(ReadAt(path, 0, head.size()));
  EXPECT_EQ(view.Caption(ValueLabel::kOffsetData), "82");
}

}  // namespace
