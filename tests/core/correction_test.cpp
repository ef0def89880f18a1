// "Corriger un fichier" on files built in code: the values it shows, the bytes it writes, and
// every file it must refuse or fail on without writing.

#include "header/correction.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>

#include "header/correction_session.h"
#include "header/errors.h"
#include "header/header_analysis.h"
#include "header/size_field_text.h"
#include "support/riff_builder.h"
#include "support/temp_dir.h"

namespace {

using fixtures::Bytes;
using fixtures::Riff;
using fixtures::SetLe32;
using header::MemoryView;
using header::ValueLabel;

struct Labels {
  std::string size, riff, riff_hex, offset_data, data, data_hex, info;
  bool operator==(const Labels&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Labels& l) {
  return out << l.size << " " << l.riff << " " << l.riff_hex << " " << l.offset_data << " " << l.data
             << " " << l.data_hex << " " << l.info;
}

Labels LabelsOf(const MemoryView& view) {
  return {view.Caption(ValueLabel::kSize),     view.Caption(ValueLabel::kRiff),
          view.Caption(ValueLabel::kRiffHex),  view.Caption(ValueLabel::kOffsetData),
          view.Caption(ValueLabel::kData),     view.Caption(ValueLabel::kDataHex),
          view.Caption(ValueLabel::kInfoChunk)};
}

// An INFO list of `bytes` bytes in all (header included).
Riff& AddInfo(Riff& riff, std::size_t bytes) {
  return riff.List("INFO", {{"INAM", std::string(bytes - 12 - 8 - 1, 'n')}});
}

// A good file, then the same file as damaged; the correction must give back the good one.
struct RepairCase {
  const char* name;
  Bytes good;
  std::function<void(Bytes&)> damage;
  std::int64_t offset_data;
  std::int64_t data_size;
  std::int64_t info_size;
};

// The good file with the data size the correction writes.
Bytes Repaired(const RepairCase& c) {
  Bytes bytes = c.good;
  SetLe32(bytes, static_cast<std::size_t>(c.offset_data - 4), static_cast<std::uint32_t>(c.data_size));
  return bytes;
}

void PrintTo(const RepairCase& c, std::ostream* out) { *out << c.name; }

Bytes Damaged(const RepairCase& c) {
  Bytes bytes = c.good;
  c.damage(bytes);
  return bytes;
}

void DataSize(Bytes& b, std::uint32_t v) { SetLe32(b, 40, v); }
void RiffSize(Bytes& b, std::uint32_t v) { SetLe32(b, 4, v); }

std::vector<RepairCase> RepairCases() {
  Riff with_info = fixtures::CanonicalWave(956);
  AddInfo(with_info, 100);

  Riff odd;  // data of 955 bytes, its pad byte, then an INFO list
  odd.Chunk("fmt ", fixtures::PcmFormat(8000, 1, 8)).Chunk("data", fixtures::Samples(955));
  AddInfo(odd, 100);

  Riff info_first;  // an INFO list before the data is not subtracted
  info_first.Chunk("fmt ", fixtures::PcmFormat(8000, 1, 16));
  AddInfo(info_first, 40).Chunk("data", fixtures::Samples(900));

  Riff behind_other = fixtures::CanonicalWave(956);  // "cue " stays a chunk of its own
  behind_other.Chunk("cue ", Bytes(28, 0));
  AddInfo(behind_other, 100);

  // Audio that holds "LIST....INFO" where a walk could mistake it for a list, then a real list.
  Bytes tricky_audio = fixtures::Samples(2000);
  const Bytes fake = Riff().List("INFO", {{"INAM", "fake"}}).Build();
  std::copy(fake.begin() + 12, fake.end(), tricky_audio.begin() + 2);     // off the walk's path
  std::copy(fake.begin() + 12, fake.end(), tricky_audio.begin() + 1500);  // deep in the audio
  Riff tricky;
  tricky.Chunk("fmt ", fixtures::PcmFormat(8000, 1, 16)).Chunk("data", tricky_audio);
  Riff tricky_with_info = tricky;
  AddInfo(tricky_with_info, 60);

  // The look at the file's end reads backwards in blocks (4 KiB first, then up to 64 KiB): lists
  // larger than a block, a list header across a block boundary, and headers beyond the first
  // 4 KiB of the file.
  const auto cut_off_with_info = [](std::size_t info_bytes, std::size_t junk_bytes) {
    Riff riff;
    riff.Chunk("fmt ", fixtures::PcmFormat(8000, 1, 16));
    if (junk_bytes) riff.Chunk("JUNK", Bytes(junk_bytes, 0));
    riff.Chunk("data", fixtures::Samples(20000));
    return AddInfo(riff, info_bytes).Build();
  };
  // Both size fields zeroed; `data_offset` says where the data size field lies.
  const auto cut_off = [](std::size_t data_offset) {
    return [data_offset](Bytes& b) {
      RiffSize(b, 0);
      SetLe32(b, data_offset - 4, 0);
    };
  };
  const std::size_t after_junk = 44 + 8 + 5000;

  // An odd INFO list, its pad byte ending the file: the list a cut-off recorder left is still
  // found by the look at the file's end.
  Riff odd_list = fixtures::CanonicalWave(956);
  odd_list.Chunk("LIST", {'I', 'N', 'F', 'O', 'I', 'N', 'A', 'M', 3, 0, 0, 0, 'a', 'b', 'c'});

  const auto nothing = [](Bytes&) {};
  return {
      {"CutOffWithOddInfoAndItsPad", odd_list.Build(), cut_off(44), 44, 956, 23},
      {"AlreadyRight", fixtures::CanonicalWave(956).Build(), nothing, 44, 956, 0},
      {"RiffSize36", fixtures::CanonicalWave(956).Build(), [](Bytes& b) { RiffSize(b, 36); }, 44, 956, 0},
      {"RiffSize0", fixtures::CanonicalWave(956).Build(), [](Bytes& b) { RiffSize(b, 0); }, 44, 956, 0},
      {"InfoBehindStaleRiffSize", with_info.Build(), [](Bytes& b) { RiffSize(b, 992); }, 44, 956, 100},
      {"OddDataKeepsItsPadByteOut", odd.Build(), nothing, 44, 955, 100},
      {"InfoBeforeData", info_first.Build(), [](Bytes& b) { SetLe32(b, 80, 0); }, 84, 900, 0},
      {"InfoBehindAnotherChunk", behind_other.Build(), [](Bytes& b) { RiffSize(b, 0); }, 44, 956, 100},
      // A recorder cut off before it patched the sizes, after it appended its list.
      {"CutOffWithInfoDataSize0", with_info.Build(), [](Bytes& b) { RiffSize(b, 0); DataSize(b, 0); }, 44, 956, 100},
      {"CutOffWithInfoDataSizeStale", with_info.Build(), [](Bytes& b) { RiffSize(b, 500); DataSize(b, 400); }, 44, 956, 100},
      {"DataSizeCoversTheList", with_info.Build(), [](Bytes& b) { DataSize(b, 1056); }, 44, 956, 100},
      {"DataSizeUnknown", with_info.Build(), [](Bytes& b) { DataSize(b, 0xFFFFFFFF); }, 44, 956, 100},
      {"ListBytesInAudioNoList", tricky.Build(), [](Bytes& b) { DataSize(b, 0); }, 44, 2000, 0},
      {"ListBytesInAudioWithList", tricky_with_info.Build(), [](Bytes& b) { DataSize(b, 0); }, 44, 2000, 60},
      {"InfoLargerThanFirstBlock", cut_off_with_info(6000, 0), cut_off(44), 44, 20000, 6000},
      {"InfoLargerThanLargestBlock", cut_off_with_info(70 * 1024, 0), cut_off(44), 44, 20000, 70 * 1024},
      {"InfoHeaderAcrossBlockBoundary", cut_off_with_info(4096 + 6, 0), cut_off(44), 44, 20000, 4096 + 6},
      {"HeadersBeyondFirst4KiB", cut_off_with_info(100, 5000), cut_off(after_junk), after_junk, 20000, 100},
  };
}

class Repair : public ::testing::TestWithParam<RepairCase> {
 protected:
  fixtures::TempDir dir_;
};

TEST_P(Repair, WritesOnlyTheTwoSizeFieldsAndGivesBackTheGoodFile) {
  const RepairCase& c = GetParam();
  const std::string path = dir_.Write("f.wav", Damaged(c));
  MemoryView view(path);
  ASSERT_TRUE(header::CorrectFile(view)) << testing::PrintToString(view.Dialogs());

  EXPECT_EQ(fixtures::ReadFile(path), Repaired(c));  // same length, every other byte unchanged
  const std::int64_t size = static_cast<std::int64_t>(c.good.size());
  EXPECT_EQ(LabelsOf(view), (Labels{std::to_string(size), std::to_string(size - 8),
                                    header::EncodeSizeField(static_cast<std::uint32_t>(size - 8)),
                                    std::to_string(c.offset_data), std::to_string(c.data_size),
                                    header::EncodeSizeField(static_cast<std::uint32_t>(c.data_size)),
                                    std::to_string(c.info_size)}));
  // A second correction writes the same bytes again.
  ASSERT_TRUE(header::CorrectFile(view));
  EXPECT_EQ(fixtures::ReadFile(path), Repaired(c));
}

TEST_P(Repair, DryRunShowsTheSameValuesAndWritesNothing) {
  const RepairCase& c = GetParam();
  const Bytes damaged = Damaged(c);
  const std::string path = dir_.Write("f.wav", damaged);
  MemoryView dry(path), real(dir_.Write("g.wav", damaged));
  ASSERT_TRUE(header::CorrectFile(dry, header::CorrectionMode::kDryRun));
  ASSERT_TRUE(header::CorrectFile(real));
  EXPECT_EQ(LabelsOf(dry), LabelsOf(real));
  EXPECT_EQ(fixtures::ReadFile(path), damaged);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, Repair, ::testing::ValuesIn(RepairCases()),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(Correction, WorkedExampleLabelsAndBytes) {
  fixtures::TempDir dir;
  Bytes bytes = fixtures::CanonicalWave(956).Build();
  RiffSize(bytes, 36);
  const std::string path = dir.Write("f.wav", bytes);
  MemoryView view(path);
  ASSERT_TRUE(header::CorrectFile(view));
  EXPECT_EQ(LabelsOf(view), (Labels{"1000", "992", "E0030000", "44", "956", "BC030000", "0"}));
  const Bytes after = fixtures::ReadFile(path);
  EXPECT_EQ(Bytes(after.begin() + 4, after.begin() + 8), (Bytes{0xE0, 0x03, 0x00, 0x00}));
  EXPECT_EQ(Bytes(after.begin() + 40, after.begin() + 44), (Bytes{0xBC, 0x03, 0x00, 0x00}));
}

// Files the correction declines or cannot touch: the error, and the file as it was (or with
// only its RIFF size written where the message says so).
struct FailureCase {
  const char* name;
  std::function<std::string(fixtures::TempDir&)> make;  // returns the path
  std::string error;        // the dialog's or the exception's text
  bool dialog;              // shown in the "Erreur" dialog (else raised)
  bool riff_size_written;   // the RIFF size written before the error
};

Bytes Head(std::size_t n) {
  const Bytes start = fixtures::CanonicalWave(4).Build();
  return Bytes(start.begin(), start.begin() + n);
}

std::vector<FailureCase> FailureCases() {
  namespace r = header::refusal;
  return {
#if defined(_WIN32)
      // Windows itself answers ERROR_PATH_NOT_FOUND for an empty name.
      {"NoFileChosen", [](auto&) { return std::string(); }, "Invalid filename", false, false},
#else
      {"NoFileChosen", [](auto&) { return std::string(); }, "I/O error 22", false, false},
#endif
      {"FileMissing", [](auto& d) { return (d.path() / "gone.wav").string(); }, "File not found", false, false},
      {"FolderMissing", [](auto& d) { return (d.path() / "no" / "f.wav").string(); }, "Invalid filename", false, false},
      {"AFolder", [](auto& d) { return d.path().string(); }, "File access denied", false, false},
#if defined(_WIN32)
      // Windows has no FIFO in its file systems; its null device is no file either.
      {"Device", [](auto&) { return std::string("NUL"); }, "Not a regular file", false, false},
#else
      {"Fifo",
       [](auto& d) {
         const std::string p = (d.path() / "fifo.wav").string();
         ::mkfifo(p.c_str(), 0600);
         return p;
       },
       "Not a regular file", false, false},
#endif
      {"ThreeBytes", [](auto& d) { return d.Write("f.wav", Head(3)); }, "Read beyond end of file", false, false},
      {"NotRiff", [](auto& d) { return d.Write("f.wav", Bytes{'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}); }, r::kNotRiff, true, false},
      {"FourBytes", [](auto& d) { return d.Write("f.wav", Head(4)); }, r::kTooShort, true, false},
      {"ElevenBytes", [](auto& d) { return d.Write("f.wav", Head(11)); }, r::kTooShort, true, false},
      // The smallest RIFF/WAVE header, with no chunk at all: its RIFF size becomes 4.
      {"TwelveBytesNoChunk", [](auto& d) { return d.Write("f.wav", Riff().RiffSize(0).Build()); }, r::kNoDataChunk,
       true, true},
      {"TwelveBytesRiffSizeRight", [](auto& d) { return d.Write("f.wav", Riff().Build()); }, r::kNoDataChunk, true,
       true},
      {"DataHeaderCutOff",
       [](auto& d) { return d.Write("f.wav", Riff().Append({'d', 'a', 't', 'a', 0, 0}).RiffSize(0).Build()); },
       r::kNoDataChunk, true, true},
      {"OtherRiffForm",
       [](auto& d) { return d.Write("f.wav", Riff("AVI ").Chunk("data", Bytes(10, 1)).RiffSize(0).Build()); },
       r::kNotWave, true, false},
      {"TooLarge",
       [](auto& d) {
         const std::string p = d.Write("f.wav", fixtures::CanonicalWave(4).Build());
         std::filesystem::resize_file(p, header::kMaxWaveFileSize + 1);  // sparse
         return p;
       },
       r::kTooLargeNoRoom, true, false},
      {"NoDataChunk",
       [](auto& d) { return d.Write("f.wav", Riff().Chunk("fmt ", fixtures::PcmFormat(8000, 1, 16)).RiffSize(0).Build()); },
       r::kNoDataChunk, true, true},
      {"InfoListCutOffByTheEnd",
       [](auto& d) {
         // The list says 62 bytes; the recorder stopped after 14 of them. Subtracting 70 would
         // hide 48 bytes of audio.
         Riff riff = fixtures::CanonicalWave(64);
         riff.ChunkSized("LIST", 62, {'I', 'N', 'F', 'O', 'I', 'N', 'A', 'M', 0x11, 0, 0, 0, 'D', 'i'});
         return d.Write("f.wav", riff.RiffSize(0).Build());
       },
       r::kInfoListPastEnd, true, true},
      {"InfoListBeyondTheEnd",
       [](auto& d) {
         Riff riff = fixtures::CanonicalWave(956);
         riff.ChunkSized("LIST", 5000, {'I', 'N', 'F', 'O'}).RiffSize(0);
         return d.Write("f.wav", riff.Build());
       },
       r::kInfoListPastEnd, true, true},
  };
}

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

class Failure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(Failure, ReportsAndWritesNothingElse) {
  const FailureCase& c = GetParam();
  fixtures::TempDir dir;
  const std::string path = c.make(dir);
  std::error_code no_file;
  const bool regular = std::filesystem::is_regular_file(path, no_file);
  const auto size_before = regular ? std::filesystem::file_size(path) : 0;
  const Bytes before = regular && size_before < (1 << 20) ? fixtures::ReadFile(path) : Bytes{};

  MemoryView view(path);
  std::string raised;
  bool corrected = false;
  try {
    corrected = header::CorrectFile(view);
  } catch (const header::IoError& e) {
    raised = e.what();
  }
  EXPECT_FALSE(corrected);
  if (c.dialog) {
    EXPECT_EQ(view.Dialogs(), std::vector<std::string>{c.error});
  } else {
    EXPECT_EQ(raised, c.error);
  }
  if (!regular) return;
  EXPECT_EQ(std::filesystem::file_size(path), size_before);
  if (before.empty()) return;
  Bytes expected = before;
  if (c.riff_size_written) SetLe32(expected, 4, static_cast<std::uint32_t>(before.size() - 8));
  EXPECT_EQ(fixtures::ReadFile(path), expected);
}

INSTANTIATE_TEST_SUITE_P(Files, Failure, ::testing::ValuesIn(FailureCases()),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(Correction, ThreeGibFileGetsUnsignedSizes) {
  fixtures::TempDir dir;
  Bytes head = fixtures::CanonicalWave(0).Build();
  const std::string path = dir.Write("big.wav", head);
  const std::uint64_t size = 3ull << 30;
  std::filesystem::resize_file(path, size);  // sparse: silence after the header
  MemoryView view(path);
  ASSERT_TRUE(header::CorrectFile(view));
  EXPECT_EQ(LabelsOf(view), (Labels{"3221225472", "3221225464", "F8FFFFBF", "44", "3221225428",
                                    "D4FFFFBF", "0"}));
  Bytes after(44);
  std::ifstream(path, std::ios::binary).read(reinterpret_cast<char*>(after.data()), 44);
  EXPECT_EQ(fixtures::GetLe32(after, 4), 3221225464u);
  EXPECT_EQ(fixtures::GetLe32(after, 40), 3221225428u);
}

}  // namespace

namespace {

// A data size that reads as negative (a size of 2^63 or more, which no file holds) is refused
// before it is written, in a RIFF file and an RF64 one alike: both corrections check here.
TEST(BeforeTheDataSize, NegativeSizeIsRefused) {
  fixtures::TempDir dir;
  const std::string path = dir.Write("f.wav", fixtures::CanonicalWave(956).Build());
  MemoryView view(path);
  header::CorrectionSession session(view, header::CorrectionMode::kDryRun, nullptr);
  view.SetCaption(ValueLabel::kData, "-2");
  std::string refused;
  try {
    header::Analysis analysis;
    analysis.data_found = true;
    header::CheckBeforeDataSize(session, analysis, 1000);
  } catch (const header::Refusal& refusal) {
    refused = refusal.what();
  }
  EXPECT_EQ(refused, header::refusal::kNegativeDataSize);
}

}  // namespace

namespace {

// The run time's words for the system's errors. Some cannot be staged without privileges (a
// read-only file system, a file another program runs); the mapping itself is checked here.
TEST(ErrorTexts, SystemErrorsInTheUsersWords) {
#if defined(_WIN32)
  // Windows numbers its errors as the run time does: three have words, the others their number.
  const std::pair<int, const char*> kTexts[] = {
      {2, "File not found"},   // ERROR_FILE_NOT_FOUND
      {3, "Invalid filename"},  // ERROR_PATH_NOT_FOUND
      {5, "File access denied"},  // ERROR_ACCESS_DENIED
      {32, "I/O error 32"},    // ERROR_SHARING_VIOLATION: another program holds the file
      {19, "I/O error 19"},    // ERROR_WRITE_PROTECT
      {123, "I/O error 123"},  // ERROR_INVALID_NAME
  };
#else
  const std::pair<int, const char*> kTexts[] = {
      {ENOENT, "File not found"},     {ENOTDIR, "Invalid filename"},
      {ENAMETOOLONG, "Invalid filename"}, {EACCES, "File access denied"},
      {EPERM, "File access denied"},  {EROFS, "File access denied"},
      {EISDIR, "File access denied"}, {ETXTBSY, "File access denied"},
      {EIO, "I/O error 5"},           {EINVAL, "I/O error 22"},
  };
#endif
  for (const auto& [error_number, text] : kTexts) EXPECT_EQ(header::IoErrorText(error_number), text) << error_number;
}

}  // namespace
