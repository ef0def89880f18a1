// Where the audio ends, on the layouts real writers and cut-off recordings leave: each healthy
// file is kept byte for byte and not even written (its times stay), and each damaged copy
// settles in one repair, a second writing nothing.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "header/correction.h"
#include "header/header_view.h"
#include "support/riff_builder.h"
#include "support/temp_dir.h"

namespace {

using fixtures::Bytes;
using fixtures::Riff;
using header::CorrectionMode;
using header::FieldChange;
using header::MemoryView;
using header::ValueLabel;

constexpr std::size_t kDataField = 40;  // the usual 44-byte header's data size field

Bytes Raw(const std::string& id, std::size_t size, bool pad = true, std::uint8_t fill = 'x') {
  Bytes out;
  fixtures::PutText(out, id);
  fixtures::PutLe32(out, static_cast<std::uint32_t>(size));
  out.resize(out.size() + size, fill);
  if (pad && size % 2) out.push_back(0);
  return out;
}

// Markers as an editor writes them: "cue " with one point, and their names in LIST "adtl".
Bytes Markers() {
  Bytes cue = Raw("cue ", 28, true, 0);
  Bytes adtl = Riff().List("adtl", {{"labl", "Point 1"}}).Build();
  cue.insert(cue.end(), adtl.begin() + 12, adtl.end());
  return cue;
}

Bytes Id3v1Tag() {
  Bytes tag(128, 0);
  std::copy_n("TAGDictee du 3 mars", 19, tag.begin());
  return tag;
}

Bytes Info() {
  const Bytes list = Riff().List("INFO", {{"INAM", "Reunion"}, {"ICMT", "salle B"}}).Build();
  return Bytes(list.begin() + 12, list.end());
}

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// An INFO list of 21 bytes ("INFO" and one text of 9), then its pad byte.
Bytes OddInfo() {
  Bytes list = Raw("LIST", 21);
  std::copy_n("INFOINAM\x09\0\0\0Reunion!\0", 21, list.begin() + 8);
  return list;
}

// A healthy file: the usual header, `audio` bytes of samples (or of silence), then `behind`.
// `riff_covers` is how many bytes of `behind` the RIFF size counts (all by default).
struct Layout {
  const char* name;
  std::size_t audio;
  Bytes behind;
  std::size_t riff_covers = SIZE_MAX;
  bool silence = false;
  bool odd_data_unpadded = false;  // the audio is odd and its pad byte missing
  std::size_t info_size = 0;      // the INFO list the labels name
};

Bytes Healthy(const Layout& l) {
  Riff riff;
  riff.Chunk("fmt ", fixtures::PcmFormat(8000, 1, 8));
  const Bytes audio = l.silence ? Bytes(l.audio, 0) : fixtures::Samples(l.audio);
  riff.Chunk("data", audio, !l.odd_data_unpadded);
  const std::size_t head = riff.size();
  riff.Append(l.behind);
  const std::size_t covered = std::min(l.riff_covers, l.behind.size());
  return riff.RiffSize(static_cast<std::uint32_t>(head + covered - 8)).Build();
}

void PrintTo(const Layout& l, std::ostream* out) { *out << l.name; }

std::vector<Layout> Layouts() {
  const Bytes markers = Markers();
  return {
      {"markers_then_64k_and_1_zeros", 16000, Cat({markers, Bytes(65537, 0)}), markers.size()},
      {"markers_then_200k_zeros", 16000, Cat({markers, Bytes(200 * 1024, 0)}), markers.size()},
      {"id3v1_tag_behind", 16000, Id3v1Tag(), 0},
      {"markers_zeros_and_id3v1_tag", 16000, Cat({markers, Bytes(3000, 0), Id3v1Tag()}), markers.size()},
      {"unpadded_ixml_then_cue", 16000, Cat({Raw("iXML", 69, false), Raw("cue ", 28, true, 0)})},
      {"odd_data_unpadded_then_cue", 7999, Raw("cue ", 28, true, 0), SIZE_MAX, false, true},
      {"odd_data_then_unpadded_info_then_id3", 7999,
       Cat({[] {
              Bytes list = Raw("LIST", 21, false);  // "INFO" and one odd sub-chunk, no pad byte
              std::copy_n("INFOINAM\x09\0\0\0Reunion!\0", 21, list.begin() + 8);
              return list;
            }(),
            Raw("id3 ", 64)}),
       SIZE_MAX, false, false, 29},
      {"info_then_zeros", 16000, Cat({Info(), Bytes(3000, 0)}), SIZE_MAX, false, false, Info().size()},
      {"silence_20", 20, {}, SIZE_MAX, true},
      {"silence_956", 956, {}, SIZE_MAX, true},
      {"silence_70000", 70000, {}, SIZE_MAX, true},
      // Odd chunks with their pad byte, another chunk behind each: every walk steps over the pad.
      {"odd_ixml_padded_then_cue_then_zeros", 16000,
       Cat({Raw("iXML", 41), Raw("cue ", 28, true, 0), Bytes(3000, 0)}), 50 + 36},
      {"odd_info_padded_then_cue", 16000, Cat({OddInfo(), Raw("cue ", 28, true, 0)}), SIZE_MAX, false, false,
       OddInfo().size() - 1},
  };
}

struct Repair {
  Bytes bytes;
  std::vector<FieldChange> changes;
  MemoryView view;
};

Repair Correct(fixtures::TempDir& dir, const Bytes& file) {
  Repair r{{}, {}, MemoryView(dir.Write("f.wav", file))};
  EXPECT_TRUE(header::CorrectFile(r.view, CorrectionMode::kWrite, &r.changes)) << r.view.Dialogs().size();
  r.bytes = fixtures::ReadFile(r.view.FilePath());
  return r;
}

bool AnyChanged(const std::vector<FieldChange>& changes) {
  for (const FieldChange& c : changes)
    if (c.Changed()) return true;
  return false;
}

class DataSizeRules : public ::testing::TestWithParam<Layout> {};

TEST_P(DataSizeRules, HealthyIsKeptAndNotEvenWritten) {
  const Layout& l = GetParam();
  fixtures::TempDir dir;
  const Bytes good = Healthy(l);
  const std::string path = dir.Write("f.wav", good);
  // A time no write can leave behind.
  const auto old_time = std::filesystem::last_write_time(path) - std::chrono::hours(24 * 365);
  std::filesystem::last_write_time(path, old_time);

  MemoryView view(path);
  std::vector<FieldChange> changes;
  ASSERT_TRUE(header::CorrectFile(view, CorrectionMode::kWrite, &changes));
  EXPECT_TRUE(fixtures::ReadFile(path) == good);
  EXPECT_FALSE(AnyChanged(changes));
  EXPECT_EQ(std::filesystem::last_write_time(path), old_time) << "a healthy file was written";
  EXPECT_EQ(view.Caption(ValueLabel::kData), std::to_string(l.audio));
  EXPECT_EQ(view.Caption(ValueLabel::kInfoChunk), std::to_string(l.info_size));
}

TEST_P(DataSizeRules, DamagedSettlesInOneRepair) {
  const Layout& l = GetParam();
  const Bytes good = Healthy(l);
  const std::uint32_t riff = fixtures::GetLe32(good, 4);
  const std::uint32_t stated = fixtures::GetLe32(good, kDataField);
  struct Damage {
    const char* name;
    std::function<void(Bytes&)> apply;
  };
  std::vector<Damage> damages = {
      {"riff_0", [](Bytes& b) { fixtures::SetLe32(b, 4, 0); }},
      {"riff_unknown", [](Bytes& b) { fixtures::SetLe32(b, 4, 0xFFFFFFFF); }},
      {"riff_stale", [](Bytes& b) { fixtures::SetLe32(b, 4, 36); }},
  };
  // Chunks an odd distance behind the audio's start cannot be told from 16-bit audio once the
  // data size is lost: only the RIFF size is damaged there.
  if (!l.odd_data_unpadded) {
    damages.push_back({"data_0", [](Bytes& b) { fixtures::SetLe32(b, kDataField, 0); }});
    damages.push_back({"data_unknown", [](Bytes& b) { fixtures::SetLe32(b, kDataField, 0xFFFFFFFF); }});
    damages.push_back(
        {"both_0", [](Bytes& b) { fixtures::SetLe32(b, 4, 0), fixtures::SetLe32(b, kDataField, 0); }});
  }
  // Silence behind a stale data size cannot be told from a writer's padding: the size stays.
  if (!l.silence && !l.odd_data_unpadded)
    damages.push_back({"data_stale", [](Bytes& b) { fixtures::SetLe32(b, kDataField, 1000); }});
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.name);
    fixtures::TempDir dir;
    Bytes damaged = good;
    damage.apply(damaged);
    const Repair once = Correct(dir, damaged);
    // A lost size may take in an odd chunk's pad byte, never the chunks behind.
    const std::uint32_t repaired = fixtures::GetLe32(once.bytes, kDataField);
    const bool data_lost = fixtures::GetLe32(damaged, kDataField) != stated;
    EXPECT_TRUE(repaired == stated || (data_lost && stated % 2 == 1 && repaired == stated + 1)) << repaired;
    const bool riff_kept = fixtures::GetLe32(once.bytes, 4) == riff;
    EXPECT_TRUE(riff_kept || fixtures::GetLe32(once.bytes, 4) == good.size() - 8);
    Bytes rest = once.bytes;  // nothing but the two fields changed
    fixtures::SetLe32(rest, 4, riff);
    fixtures::SetLe32(rest, kDataField, stated);
    EXPECT_TRUE(rest == good);
    EXPECT_EQ(once.view.Caption(ValueLabel::kInfoChunk), std::to_string(l.info_size));
    const Repair twice = Correct(dir, once.bytes);
    EXPECT_FALSE(AnyChanged(twice.changes));
  }
}

// The data size that survived when only the RIFF size was lost, with nothing but zero bytes
// behind the audio: at most 64 KiB of them are a writer's padding, more may be silence.
TEST(DataSizeRulesEdges, ZeroPaddingUpTo64KiB) {
  for (const std::size_t zeros : {std::size_t{65536}, std::size_t{65537}}) {
    SCOPED_TRACE(zeros);
    fixtures::TempDir dir;
    Bytes file = Healthy({"padded", 16000, Bytes(zeros, 0), 0});
    fixtures::SetLe32(file, 4, 0);
    const Repair repair = Correct(dir, file);
    const std::uint32_t expected = zeros <= 64 * 1024 ? 16000 : static_cast<std::uint32_t>(16000 + zeros);
    EXPECT_EQ(fixtures::GetLe32(repair.bytes, kDataField), expected);
  }
}

// A recording: the usual header over `audio` bytes of samples, then `behind`, of which the RIFF
// size covers `riff_covers` bytes (UINT32_MAX: a RIFF size of 0), and a data size of `stated`.
Bytes Recording(std::size_t audio, const Bytes& behind, std::size_t riff_covers, std::uint32_t stated) {
  Bytes file = Healthy({"recording", audio, behind, riff_covers == UINT32_MAX ? 0 : riff_covers});
  if (riff_covers == UINT32_MAX) fixtures::SetLe32(file, 4, 0);
  fixtures::SetLe32(file, kDataField, stated);
  return file;
}

constexpr std::size_t kRiffLost = UINT32_MAX;
constexpr std::size_t kKiB64 = 64 * 1024;
constexpr std::size_t kMiB = 1024 * 1024;

// An INFO list of `whole` bytes (even) whose one text ends in a single zero byte, as the last
// bytes of a file: the look for it reaches a MiB and one byte in front of those zeros.
Bytes InfoEndingInOneZero(std::size_t whole) {
  Bytes list = Raw("LIST", whole - 8, true, 'n');
  std::copy_n("INFOINAM", 8, list.begin() + 8);
  fixtures::SetLe32(list, 16, static_cast<std::uint32_t>(whole - 20));
  list.back() = 0;
  return list;
}

// Each rule for the stated size, and the looks at the end of the file, one step inside their
// limit and one step outside: what one repair leaves in both size fields.
struct Boundary {
  const char* name;
  Bytes file;
  std::uint32_t data;  // after the repair
  std::uint32_t riff;  // after the repair; 0: the file size less 8
  std::size_t info = 0;
};

std::vector<Boundary> Boundaries() {
  const Bytes tag = Id3v1Tag();
  const auto cue = Raw("cue ", 28);  // filled with text, so no zero byte ends it
  return {
      // At most 64 KiB of zero bytes behind the stated end are a writer's padding, in front of a
      // tag too, and counted from behind an odd size's pad byte.
      {"64k_zeros_then_tag", Recording(16000, Cat({Bytes(kKiB64, 0), tag}), kRiffLost, 16000), 16000, 0},
      {"64k_and_1_zeros_then_tag", Recording(16000, Cat({Bytes(kKiB64 + 1, 0), tag}), kRiffLost, 16000),
       16000 + kKiB64 + 1, 0},
      {"odd_audio_pad_then_64k_zeros", Recording(15999, Bytes(kKiB64, 0), kRiffLost, 15999), 15999, 0},
      {"odd_audio_pad_then_64k_and_1_zeros", Recording(15999, Bytes(kKiB64 + 1, 0), kRiffLost, 15999),
       15999 + 1 + kKiB64 + 1, 0},
      // The data chunk last, more than 64 KiB of zeros appended, only the RIFF size lost: those
      // zeros may be silence, and are counted as audio.
      {"data_last_200k_zeros_riff_lost", Recording(16000, Bytes(200 * 1024, 0), kRiffLost, 16000),
       16000 + 200 * 1024, 0},
      // Silence recorded behind a stale data size that is not 0 keeps that size when the RIFF
      // size agrees with it, however long; a RIFF size one step past the data does not agree.
      {"silence_behind_stale_size_riff_agrees", Recording(16000, Bytes(200 * 1024, 0), 0, 16000), 16000,
       16000 + 36},
      {"silence_behind_stale_size_riff_2_past", Recording(16000, Bytes(200 * 1024, 0), 2, 16000),
       16000 + 200 * 1024, 0},
      // Known chunks from exactly the first place the look at the last MiB tries, and from one
      // step (two bytes) in front of it; in front of zeros and a tag, the MiB ends where they start.
      {"chain_at_the_first_place_of_the_last_mib", Recording(1000, Raw("JUNK", kMiB - 8), kRiffLost, 0), 1000, 0},
      {"chain_one_step_before_the_last_mib", Recording(1000, Raw("JUNK", kMiB - 6), kRiffLost, 0),
       1000 + kMiB + 2, 0},
      {"chain_at_the_first_place_then_zeros_and_tag",
       Recording(1000, Cat({Raw("JUNK", kMiB - 8 - 36), cue, Bytes(3000, 0), tag}), kRiffLost, 0), 1000, 0},
      {"chain_one_step_before_then_zeros_and_tag",
       Recording(1000, Cat({Raw("JUNK", kMiB - 6 - 36), cue, Bytes(3000, 0), tag}), kRiffLost, 0),
       1000 + kMiB - 34, 0},  // only "cue " is found
      // An INFO list that ends the file, starting a MiB and one byte in front of its last zero,
      // and one step further back.
      {"info_list_at_the_reach_of_the_look", Recording(1000, InfoEndingInOneZero(kMiB + 2), kRiffLost, 0), 1000,
       0, kMiB + 2},
      {"info_list_one_step_beyond", Recording(1000, InfoEndingInOneZero(kMiB + 4), kRiffLost, 0),
       1000 + kMiB + 4, 0},
  };
}

TEST(DataSizeRulesEdges, EachLimitOneStepEitherSide) {
  for (const Boundary& b : Boundaries()) {
    SCOPED_TRACE(b.name);
    fixtures::TempDir dir;
    const Repair repair = Correct(dir, b.file);
    EXPECT_EQ(fixtures::GetLe32(repair.bytes, kDataField), b.data);
    EXPECT_EQ(fixtures::GetLe32(repair.bytes, 4), b.riff ? b.riff : b.file.size() - 8);
    EXPECT_EQ(repair.view.Caption(ValueLabel::kInfoChunk), std::to_string(b.info));
    Bytes others = repair.bytes;  // nothing but the two fields changed
    fixtures::SetLe32(others, 4, fixtures::GetLe32(b.file, 4));
    fixtures::SetLe32(others, kDataField, fixtures::GetLe32(b.file, kDataField));
    EXPECT_TRUE(others == b.file);
    EXPECT_FALSE(AnyChanged(Correct(dir, repair.bytes).changes)) << "a second repair changed a field";
  }
}

// The smallest file each rule reaches, with no "fmt " chunk: both fields after one repair (the
// data size field lies at 16).
struct Smallest {
  const char* name;
  Bytes file;
  std::uint32_t riff;
  std::uint32_t data;
  std::size_t info = 0;
};

std::vector<Smallest> SmallestFiles() {
  const Bytes two_samples = {0x80, 0x81};
  return {
      {"rule_1_empty_data_ends_the_file", Riff().Chunk("data", {}).RiffSize(0).Build(), 12, 0},
      {"rule_1_riff_whole_then_a_zero_byte", Riff().Chunk("data", two_samples).RiffSize(14).Append({0}).Build(), 14,
       2},  // 1 (a): the RIFF size stays
      {"rule_1_empty_data_then_an_empty_chunk", Riff().Chunk("data", {}).Chunk("abcd", {}).RiffSize(0).Build(), 20,
       0},
      {"rule_1_one_zero_byte_of_padding", Riff().Chunk("data", two_samples).RiffSize(0).Append({0}).Build(), 15, 2},
      {"rule_2_empty_info_list_behind_a_lost_size",
       Riff().ChunkSized("data", 0, two_samples).Chunk("LIST", {'I', 'N', 'F', 'O'}).RiffSize(0).Build(), 26, 2,
       12},
      // The chunk's size field, 0, lies in the zero bytes that end the file.
      {"rule_3_empty_known_chunk_behind_a_lost_size",
       Riff().ChunkSized("data", 0, two_samples).Chunk("cue ", {}).RiffSize(0).Build(), 22, 2},
      {"rule_4_one_byte_behind_a_lost_size", Riff().ChunkSized("data", 0, {0x80}, false).RiffSize(0).Build(), 13, 1},
      {"rule_4_size_past_the_end", Riff().ChunkSized("data", 100, two_samples).RiffSize(0).Build(), 14, 2},
  };
}

TEST(DataSizeRulesEdges, SmallestFileOfEachRule) {
  for (const Smallest& s : SmallestFiles()) {
    SCOPED_TRACE(s.name);
    fixtures::TempDir dir;
    const Repair repair = Correct(dir, s.file);
    Bytes expected = s.file;
    fixtures::SetLe32(expected, 4, s.riff);
    fixtures::SetLe32(expected, 16, s.data);
    EXPECT_EQ(repair.bytes, expected);
    EXPECT_EQ(repair.view.Caption(ValueLabel::kData), std::to_string(s.data));
    EXPECT_EQ(repair.view.Caption(ValueLabel::kInfoChunk), std::to_string(s.info));
  }
}

// An INFO list an odd distance behind the audio (a writer that left the data's pad byte out),
// zero bytes behind it, the data size lost: only the look for a list that ends the file, in
// front of those zero bytes, finds it.
TEST(DataSizeRulesEdges, InfoListAnOddDistanceBehindTheAudioThenZeros) {
  fixtures::TempDir dir;
  Layout layout{"odd", 7999, Cat({Info(), Bytes(3000, 0)})};
  layout.odd_data_unpadded = true;
  Bytes file = Healthy(layout);
  fixtures::SetLe32(file, kDataField, 0);
  const Repair repair = Correct(dir, file);
  EXPECT_EQ(fixtures::GetLe32(repair.bytes, kDataField), 7999u);
  EXPECT_EQ(repair.view.Caption(ValueLabel::kInfoChunk), std::to_string(Info().size()));
}

// The same with a text of odd length inside the list, its pad byte, then another text: the walk
// over the list's texts steps over that pad byte.
TEST(DataSizeRulesEdges, InfoListWithAPaddedOddTextAnOddDistanceBehind) {
  fixtures::TempDir dir;
  const Bytes list = Riff().List("INFO", {{"INAM", "ab"}, {"ICMT", "salle B"}}).Build();
  const Bytes info(list.begin() + 12, list.end());
  Layout layout{"odd", 7999, Cat({info, Bytes(3000, 0)})};
  layout.odd_data_unpadded = true;
  Bytes file = Healthy(layout);
  fixtures::SetLe32(file, kDataField, 0);
  const Repair repair = Correct(dir, file);
  EXPECT_EQ(fixtures::GetLe32(repair.bytes, kDataField), 7999u);
  EXPECT_EQ(repair.view.Caption(ValueLabel::kInfoChunk), std::to_string(info.size()));
}

INSTANTIATE_TEST_SUITE_P(Layouts, DataSizeRules, ::testing::ValuesIn(Layouts()),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
