// Healthy recordings that tell a rebuild what a lost header held: a reference file, and the
// files beside the damaged one when all of them agree.

#include "rebuild/reference_files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "support/riff_builder.h"
#include "support/temp_dir.h"

namespace rebuild {
namespace {

using fixtures::Bytes;
using fixtures::Riff;

using fixtures::ExtensibleS24Stereo;

Bytes Healthy(std::uint32_t rate = 8000) { return fixtures::CanonicalWave(400, rate, 1, 16).Build(); }

// The same stream with its audio further on, behind a list.
Bytes HealthyWithList() {
  return Riff()
      .Chunk("fmt ", fixtures::PcmFormat(8000, 1, 16))
      .List("INFO", {{"ISFT", "recorder"}})
      .Chunk("data", fixtures::Samples(400))
      .Build();
}

TEST(Reference, AHealthyFileGivesItsWholeRecordAndWhereItsAudioStarts) {
  Bytes lost_riff_size = Healthy();
  fixtures::SetLe32(lost_riff_size, 4, 0);  // a recorder cut off before it wrote the size
  struct Case {
    const char* name;
    Bytes file;
    Bytes record;
    StreamFormat format;
    std::uint64_t data_offset;
  } cases[] = {
      {"plain", fixtures::CanonicalWave(400, 44100, 2, 16).Build(), fixtures::PcmFormat(44100, 2, 16),
       {Encoding::kS16, 44100, 2}, 44},
      {"extensible", Riff().Chunk("fmt ", ExtensibleS24Stereo()).Chunk("data", fixtures::Samples(600)).Build(),
       ExtensibleS24Stereo(), {Encoding::kS24, 48000, 2}, 68},
      {"RF64", fixtures::CanonicalRf64(400), fixtures::PcmFormat(8000, 1, 16), {Encoding::kS16, 8000, 1}, 80},
      {"a list in front of the audio", HealthyWithList(), fixtures::PcmFormat(8000, 1, 16),
       {Encoding::kS16, 8000, 1}, 74},
      {"RIFF size 0", lost_riff_size, fixtures::PcmFormat(8000, 1, 16), {Encoding::kS16, 8000, 1}, 44},
  };
  const fixtures::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto answer = ReadReference(dir.Write("ref.wav", c.file));
    ASSERT_TRUE(std::holds_alternative<Reference>(answer)) << std::get<std::string>(answer);
    const Reference& reference = std::get<Reference>(answer);
    EXPECT_EQ(reference.record, c.record);
    EXPECT_EQ(reference.format, c.format);
    EXPECT_EQ(reference.data_offset, c.data_offset);
  }
}

TEST(Reference, RefusalsSayWhyAndWhatToGive) {
  const std::string give_recording = ": give a recording from the same recorder";
  Bytes compressed = fixtures::PcmFormat(44100, 2, 16);
  compressed[0] = 0x55;
  Bytes bad_block = fixtures::PcmFormat(44100, 2, 16);
  bad_block[12] = 3;
  Bytes cut_fmt = Riff().Chunk("fmt ", fixtures::PcmFormat(8000, 1, 16)).Build();
  cut_fmt.resize(cut_fmt.size() - 4);
  struct Case {
    const char* name;
    Bytes file;
    std::string why;  // behind "REF: "
  } cases[] = {
      {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '\n'},
       "not a wave file (no RIFF header)" + give_recording},
      {"too short for a form", {'R', 'I', 'F', 'F', 4, 0, 0, 0}, "not a wave file (no RIFF header)" + give_recording},
      {"another RIFF form", Riff("AVI ").Chunk("LIST", Bytes(20, 'x')).Build(),
       "not a wave file (a RIFF form other than WAVE)" + give_recording},
      {"compressed samples", Riff().Chunk("fmt ", compressed).Chunk("data", fixtures::Samples(400)).Build(),
       "its samples are not one of u8, s16, s24, s32, f32, f64, mulaw, alaw: give --format"},
      {"a block that is no frame", Riff().Chunk("fmt ", bad_block).Chunk("data", fixtures::Samples(400)).Build(),
       "its format record's block alignment is not one frame: give --format"},
      {"no format chunk", Riff().Chunk("data", fixtures::Samples(400)).Build(), "no format chunk" + give_recording},
      {"format chunk cut short", cut_fmt, "its format chunk is cut short by the end of the file" + give_recording},
      {"no data chunk", Riff().Chunk("fmt ", fixtures::PcmFormat(8000, 1, 16)).Build(),
       "no data chunk behind its format chunk" + give_recording},
  };
  const fixtures::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.Write("ref.wav", c.file);
    const auto answer = ReadReference(path);
    ASSERT_TRUE(std::holds_alternative<std::string>(answer));
    EXPECT_EQ(std::get<std::string>(answer), path + ": " + c.why);
  }
  const std::string missing = (dir.path() / "missing.wav").string();
  EXPECT_EQ(std::get<std::string>(ReadReference(missing)), missing + ": File not found");
}

// A folder holding a damaged recording, and the files beside it.
class SiblingFolder {
 public:
  SiblingFolder() : damaged_(dir_.Write("damaged.wav", Bytes(4000, 0))) {}
  const std::string& damaged() const { return damaged_; }
  void Add(const std::string& name, const Bytes& bytes) const { dir_.Write(name, bytes); }
  const std::filesystem::path& path() const { return dir_.path(); }

 private:
  fixtures::TempDir dir_;
  std::string damaged_;
};

TEST(Siblings, AllHealthyRecordingsAgreeing) {
  SiblingFolder folder;
  folder.Add("b.WAV", Healthy());
  folder.Add("c.Wave", Healthy());
  folder.Add("d.wav", Bytes(100, 'x'));       // no wave file: passed over
  folder.Add("notes.txt", Healthy(16000));   // no recording's name
  std::filesystem::create_directory(folder.path() / "e.wav");
  fixtures::WriteFile(folder.path() / "e.wav" / "f.wav", Healthy(16000));

  const SiblingAnswer answer = AgreeingSiblings(folder.damaged());
  ASSERT_TRUE(answer.agreed) << answer.reason;
  EXPECT_EQ(answer.agreed->record, fixtures::PcmFormat(8000, 1, 16));
  EXPECT_EQ(answer.agreed->format, (StreamFormat{Encoding::kS16, 8000, 1}));
  EXPECT_EQ(answer.agreed->count, 2u);
  EXPECT_EQ(answer.agreed->data_offset, 44u);
}

TEST(Siblings, TheFileItselfIsNoSiblingUnderAnyName) {
  SiblingFolder folder;
  folder.Add("a.wav", Healthy());
  // Healthy itself, but of another rate: taken as a sibling it would disagree.
  folder.Add("damaged.wav", Healthy(16000));
  std::error_code error;
  std::filesystem::create_hard_link(folder.damaged(), folder.path() / "z-link.wav", error);
  if (error) GTEST_SKIP() << "no hard links here: " << error.message();

  const SiblingAnswer answer = AgreeingSiblings(folder.damaged());
  ASSERT_TRUE(answer.agreed) << answer.reason;
  EXPECT_EQ(answer.agreed->count, 1u);
}

TEST(Siblings, WhatTheyDoNotAgreeOn) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, Bytes>> files;
    std::optional<std::size_t> count;  // agreeing on the format
    std::optional<std::uint64_t> data_offset;
    std::string reason;
  } cases[] = {
      {"another rate", {{"a.wav", Healthy()}, {"b.wav", Healthy(16000)}, {"c.wav", Healthy()}}, std::nullopt,
       std::nullopt, "the 3 sibling files disagree on the format"},
      {"the format, not where the audio starts", {{"a.wav", Healthy()}, {"b.wav", HealthyWithList()}}, 2,
       std::nullopt, ""},
      {"none", {}, std::nullopt, std::nullopt, "no sibling wave files"},
      {"none healthy", {{"a.wav", Bytes(100, 0)}}, std::nullopt, std::nullopt,
       "the 1 sibling wave file is not healthy"},
      {"none of several healthy", {{"a.wav", Bytes(100, 0)}, {"b.wav", Bytes(10, 'x')}}, std::nullopt,
       std::nullopt, "none of the 2 sibling wave files is healthy"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SiblingFolder folder;
    for (const auto& [name, bytes] : c.files) folder.Add(name, bytes);
    const SiblingAnswer answer = AgreeingSiblings(folder.damaged());
    ASSERT_EQ(answer.agreed.has_value(), c.count.has_value());
    if (answer.agreed) {
      EXPECT_EQ(answer.agreed->count, *c.count);
      EXPECT_EQ(answer.agreed->data_offset, c.data_offset);
    }
    EXPECT_EQ(answer.reason, c.reason);
  }
}

TEST(Siblings, OnlySoManyAreRead) {
  SiblingFolder folder;
  for (std::size_t i = 0; i < kMostSiblingsRead + 10; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "s%03zu.wav", i);
    folder.Add(name, Healthy());
  }
  const SiblingAnswer answer = AgreeingSiblings(folder.damaged());
  ASSERT_TRUE(answer.agreed) << answer.reason;
  EXPECT_EQ(answer.agreed->count, kMostSiblingsRead);
}

TEST(Siblings, ABareNameLiesInTheCurrentFolder) {
  SiblingFolder folder;
  folder.Add("a.wav", Healthy());
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(folder.path());
  const SiblingAnswer answer = AgreeingSiblings("damaged.wav");
  std::filesystem::current_path(before);
  ASSERT_TRUE(answer.agreed) << answer.reason;
  EXPECT_EQ(answer.agreed->count, 1u);
}

TEST(Siblings, FolderOfAPath) {
  struct Case {
    const char* path;
    const char* folder;
  } cases[] = {
      {"x.wav", "."},
      {"a/b.wav", "a"},
      {"/b.wav", "/"},
      {"a/b/c.wav", "a/b"},
#if defined(_WIN32)
      {"a\\b.wav", "a"},
      {"C:\\b.wav", "C:\\"},
      {"C:b.wav", "C:."},
      {"C:a\\b.wav", "C:a"},
      {"\\\\server\\share\\b.wav", "\\\\server\\share"},
#else
      {"a\\b.wav", "."},  // a name that holds a backslash
#endif
  };
  for (const Case& c : cases) EXPECT_EQ(FolderOf(c.path), c.folder) << c.path;
}

}  // namespace
}  // namespace rebuild
