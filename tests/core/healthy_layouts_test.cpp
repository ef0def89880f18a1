// A repair never makes a file worse. Recorders and editors keep chunks behind the audio
// (markers, their names, tags, XMP, peak levels...); on a sound file the correction keeps every
// byte, and on a damaged one it changes the two size fields only, so that a second correction
// writes nothing new.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "header/correction.h"
#include "header/header_view.h"
#include "support/riff_builder.h"
#include "support/temp_dir.h"

namespace {

using fixtures::Bytes;
using fixtures::Riff;
using header::MemoryView;
using header::ValueLabel;

Riff& Info(Riff& riff, const std::string& title = "Dictée") {
  return riff.List("INFO", {{"INAM", title}, {"ISFT", "recorder"}});
}
Riff& Cue(Riff& riff) { return riff.Chunk("cue ", Bytes(4 + 24, 0)); }

struct Layout {
  const char* name;
  std::function<Riff()> build;
  std::uint32_t info_size = 0;  // the INFO label: the list the walk behind the data finds
  std::uint32_t data_size = 956;
  // Bytes behind the audio that a repair takes for audio when the data size was lost, besides
  // the pad byte: zero bytes with no chunk before them (silence), chunks of unknown kinds.
  std::uint32_t lost_to_audio = 0;
};
void PrintTo(const Layout& layout, std::ostream* out) { *out << layout.name; }

Riff Wave() { return fixtures::CanonicalWave(956); }
// Odd data sizes with their pad byte: 8-bit or µ-law mono, 24-bit with three channels.
Riff Odd8() { return fixtures::CanonicalWave(955, 8000, 1, 8); }
Riff Odd24x3() { return fixtures::CanonicalWave(9 * 333, 48000, 3, 24); }
// Writers that pad a file to a block size; the RIFF size covers the zeros.
Riff& ZeroTail(Riff& riff, std::size_t n = 512) { return riff.Append(Bytes(n, 0)); }

const std::vector<Layout>& Layouts() {
  static const std::vector<Layout> layouts = {
      {"nothing_behind_data", [] { return Wave(); }},
      {"info_alone", [] { Riff r = Wave(); return Info(r); }, 46},
      {"cue", [] { Riff r = Wave(); return Cue(r); }},
      {"cue_info", [] { Riff r = Wave(); return Info(Cue(r)); }, 46},
      {"cue_adtl_info",
       [] {
         Riff r = Wave();
         Cue(r).List("adtl", {{"labl", std::string("\x01\0\0\0Intro", 9)}});
         return Info(r);
       },
       46},
      {"xmp", [] { Riff r = Wave(); return r.Chunk("_PMX", Bytes(301, '<')); }},  // odd, padded
      {"info_id3", [] { Riff r = Wave(); return Info(r).Chunk("id3 ", Bytes(10, 'I')); }, 46},
      {"id3", [] { Riff r = Wave(); return r.Chunk("id3 ", Bytes(10, 'I')); }},
      {"smpl_inst",
       [] { Riff r = Wave(); return r.Chunk("smpl", Bytes(36, 0)).Chunk("inst", Bytes(7, 0)); }},
      {"bext_before_ixml_behind",
       [] {
         Riff r;
         r.Chunk("bext", Bytes(602, ' ')).Chunk("fmt ", fixtures::PcmFormat(8000, 1, 16));
         r.Chunk("data", fixtures::Samples(956)).Chunk("iXML", Bytes(41, '<'));
         return r;
       }},
      {"junk_behind_data", [] { Riff r = Wave(); return r.Chunk("JUNK", Bytes(4096, 0)); }},
      {"levl", [] { Riff r = Wave(); return r.Chunk("levl", Bytes(380, 0x7F)); }},
      {"two_info_lists", [] { Riff r = Wave(); return Info(Info(r), "second"); }, 46},
      {"data_before_fmt",
       [] {
         Riff r;
         r.Chunk("data", fixtures::Samples(956)).Chunk("fmt ", fixtures::PcmFormat(8000, 1, 16));
         return r;
       }},
      // An unpadded last text makes the list odd; its pad byte ends the file.
      {"odd_info_list_pad_last",
       [] {
         Riff r = Wave();
         return r.Chunk("LIST", {'I', 'N', 'F', 'O', 'I', 'N', 'A', 'M', 3, 0, 0, 0, 'a', 'b', 'c'});
       },
       23},
      {"odd_nothing_behind", [] { return Odd8(); }, 0, 955},
      {"odd_cue", [] { Riff r = Odd8(); return Cue(r); }, 0, 955},
      {"odd_info", [] { Riff r = Odd8(); return Info(r); }, 46, 955},
      {"odd_24bit_3ch_smpl",
       [] { Riff r = Odd24x3(); return r.Chunk("smpl", Bytes(36, 0)); }, 0, 2997},
      {"odd_info_fact", [] { Riff r = Odd8(); return Info(r).Chunk("fact", Bytes(4, 1)); }, 46, 955},
      {"odd_last_without_pad",
       [] {
         Riff r;
         return r.Chunk("fmt ", fixtures::PcmFormat(8000, 1, 8))
             .Chunk("data", fixtures::Samples(955), /*pad=*/false);
       },
       0, 955},
      // An odd chunk without its pad byte ends the file: the chain still holds.
      {"unknown_odd_last_without_pad",
       [] { Riff r = Wave(); return r.Chunk("abcd", Bytes(11, 'a'), /*pad=*/false); }, 0, 956, 19},
      {"zero_tail", [] { Riff r = Wave(); return ZeroTail(r); }, 0, 956, 512},
      {"odd_zero_tail", [] { Riff r = Odd8(); return ZeroTail(r); }, 0, 955, 512},
      {"cue_zero_tail", [] { Riff r = Wave(); return ZeroTail(Cue(r), 4096); }},
      {"odd_info_zero_tail", [] { Riff r = Odd8(); return ZeroTail(Info(r), 100); }, 46, 955},
      // The same without the pad byte: the list ends the file at once.
      // An odd chunk with its pad byte, another chunk behind: the walks step over the pad byte.
      // One of an unknown kind is audio once the data size is lost.
      {"odd_unknown_padded_then_cue",
       [] { Riff r = Wave(); return Cue(r.Chunk("abcd", Bytes(41, 'a'))); }, 0, 956, 8 + 41 + 1},
      {"odd_info_list_padded_then_cue",
       [] {
         Riff r = Wave();
         return Cue(r.Chunk("LIST", {'I', 'N', 'F', 'O', 'I', 'N', 'A', 'M', 3, 0, 0, 0, 'a', 'b', 'c'}));
       },
       23},
      {"odd_info_list_no_pad",
       [] {
         Riff r = Wave();
         return r.Chunk("LIST", {'I', 'N', 'F', 'O', 'I', 'N', 'A', 'M', 3, 0, 0, 0, 'a', 'b', 'c'},
                        /*pad=*/false);
       },
       23},
  };
  return layouts;
}

// Where the data size field lies in a layout: 4 bytes before the data.
std::size_t DataField(const Bytes& file) {
  for (std::size_t at = 12; at + 8 <= file.size();) {
    const std::uint32_t size = fixtures::GetLe32(file, at + 4);
    if (fixtures::GetLe32(file, at) == 0x61746164) return at + 4;  // "data"
    at += 8 + size + size % 2;
  }
  throw std::logic_error("no data chunk");
}

bool Correct(const std::string& path) {
  MemoryView view(path);
  return header::CorrectFile(view);
}

class Healthy : public ::testing::TestWithParam<Layout> {
 protected:
  fixtures::TempDir dir_;
};

TEST_P(Healthy, KeepsEveryByteAndShowsTheList) {
  const Bytes good = GetParam().build().Build();
  const std::string path = dir_.Write("f.wav", good);
  MemoryView view(path);
  ASSERT_TRUE(header::CorrectFile(view)) << testing::PrintToString(view.Dialogs());
  EXPECT_TRUE(fixtures::ReadFile(path) == good);
  EXPECT_EQ(view.Caption(ValueLabel::kData), std::to_string(GetParam().data_size));
  EXPECT_EQ(view.Caption(ValueLabel::kInfoChunk), std::to_string(GetParam().info_size));
}

// Damage the way recorders and copies do, then correct twice.
struct Damage {
  const char* name;
  std::function<void(Bytes&, std::size_t data_field)> apply;
  bool restores;   // the correction gives back the sound file
  bool data_lost;  // the data size no longer leads to the chunks behind the audio
};

const Damage kDamages[] = {
    {"riff_0", [](Bytes& b, std::size_t) { fixtures::SetLe32(b, 4, 0); }, true, false},
    {"riff_unknown", [](Bytes& b, std::size_t) { fixtures::SetLe32(b, 4, 0xFFFFFFFF); }, true, false},
    {"riff_stale", [](Bytes& b, std::size_t) { fixtures::SetLe32(b, 4, 36); }, true, false},
    {"data_0", [](Bytes& b, std::size_t f) { fixtures::SetLe32(b, f, 0); }, false, true},
    {"data_stale", [](Bytes& b, std::size_t f) { fixtures::SetLe32(b, f, 400); }, false, true},
    {"data_unknown", [](Bytes& b, std::size_t f) { fixtures::SetLe32(b, f, 0xFFFFFFFF); }, false, true},
    {"both_0",
     [](Bytes& b, std::size_t f) {
       fixtures::SetLe32(b, 4, 0);
       fixtures::SetLe32(b, f, 0);
     },
     false, true},
    {"bytes_appended", [](Bytes& b, std::size_t) { b.insert(b.end(), {0x80, 0x81, 0x82}); }, false, false},
};

TEST_P(Healthy, DamagedThenCorrectedTwiceSettles) {
  const Bytes good = GetParam().build().Build();
  const std::size_t data_field = DataField(good);
  for (const Damage& damage : kDamages) {
    SCOPED_TRACE(damage.name);
    Bytes damaged = good;
    damage.apply(damaged, data_field);
    const std::string path = dir_.Write(std::string(damage.name) + ".wav", damaged);

    ASSERT_TRUE(Correct(path));
    const Bytes once = fixtures::ReadFile(path);
    ASSERT_EQ(once.size(), damaged.size());
    Bytes others = once;
    fixtures::SetLe32(others, 4, fixtures::GetLe32(damaged, 4));
    fixtures::SetLe32(others, data_field, fixtures::GetLe32(damaged, data_field));
    EXPECT_TRUE(others == damaged) << "a byte other than the two size fields changed";
    EXPECT_EQ(fixtures::GetLe32(once, 4), once.size() - 8);
    EXPECT_LE(data_field + 4 + fixtures::GetLe32(once, data_field), once.size());
    if (damage.restores) {
      EXPECT_TRUE(once == good);
    }
    if (damage.data_lost) {  // the chunks behind stay chunks; only the pad byte may be gained
      const std::uint32_t n = GetParam().data_size;
      const auto to_end = static_cast<std::uint32_t>(once.size() - data_field - 4);
      EXPECT_EQ(fixtures::GetLe32(once, data_field),
                std::min(n + n % 2 + GetParam().lost_to_audio, to_end));
    }

    ASSERT_TRUE(Correct(path));
    EXPECT_TRUE(fixtures::ReadFile(path) == once) << "a second correction wrote other bytes";
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, Healthy, ::testing::ValuesIn(Layouts()),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
