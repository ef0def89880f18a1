#include "rebuild/header_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/file.h"
#include "rebuild/header_bytes.h"
#include "rebuild/undo_record.h"
#include "support/riff_builder.h"
#include "support/temp_dir.h"

namespace rebuild {
namespace {

using fixtures::Bytes;

Bytes ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

bool Exists(const std::string& path) { return std::filesystem::exists(path); }

// A plan as the sources would make it: s16 mono at 8 kHz, audio from `audio_start` to the end.
Plan PlanFor(const Bytes& file, std::uint64_t audio_start) {
  Plan plan;
  plan.format = {Encoding::kS16, 8000, 1};
  plan.record = FormatRecordFor(plan.format);
  plan.file_size = file.size();
  plan.audio_start = audio_start;
  plan.data_size = file.size() - audio_start;
  return plan;
}

// Whether the file system under `folder` inserts ranges into files.
bool InsertsRanges(const std::filesystem::path& folder) {
  const std::string probe = (folder / "probe").string();
  fixtures::WriteFile(probe, Bytes(8192, 1));
  platform::File file;
  platform::File::Open(probe, platform::File::Access::kReadWrite, file);
  const bool works = file.InsertRange(0, file.InsertUnit()) == 0;
  file = platform::File();
  std::filesystem::remove(probe);
  return works;
}

const Bytes kHealthy = fixtures::CanonicalWave(4000).Build();

Bytes Damaged(std::size_t zeroed, std::size_t foreign) {
  Bytes damaged = kHealthy;
  std::fill_n(damaged.begin(), zeroed, 0);
  for (std::size_t i = 0; i < foreign; ++i) damaged[i] = static_cast<std::uint8_t>(i * 151 + 7);
  return damaged;
}

TEST(RebuildInPlace, AZeroedHeaderIsWrittenAgainAndTheUndoGivesTheDamagedFileBack) {
  fixtures::TempDir dir;
  const Bytes damaged = Damaged(44, 0);
  const std::string path = dir.Write("take.wav", damaged);

  const WriteOutcome outcome = WriteRebuild(PlanFor(damaged, 44), {path, {}, false});
  ASSERT_TRUE(outcome.written) << outcome.refusal << outcome.error;
  EXPECT_EQ(outcome.written->way, Way::kInPlace);
  EXPECT_EQ(ReadAll(path), kHealthy);
  ASSERT_TRUE(Exists(UndoPathFor(path)));

  const UndoOutcome undone = UndoRebuild(path);
  ASSERT_TRUE(undone.undone) << undone.refusal << undone.error;
  EXPECT_EQ(ReadAll(path), damaged);
  EXPECT_FALSE(Exists(UndoPathFor(path)));
}

TEST(RebuildInPlace, ForeignBytesInFrontOfTheAudioStayAsTheyAreInAJunkChunk) {
  fixtures::TempDir dir;
  Bytes damaged = Damaged(0, 600);
  damaged.insert(damaged.end(), 4000, 0x11);  // audio behind the overwritten start
  const std::string path = dir.Write("take.wav", damaged);

  ASSERT_TRUE(WriteRebuild(PlanFor(damaged, 600), {path, {}, false}).written);
  const Bytes rebuilt = ReadAll(path);
  EXPECT_EQ(std::string(rebuilt.begin() + 36, rebuilt.begin() + 40), "JUNK");
  EXPECT_EQ(fixtures::GetLe32(rebuilt, 40), 600u - 44 - 8);
  EXPECT_TRUE(std::equal(rebuilt.begin() + 44, rebuilt.begin() + 592, damaged.begin() + 44));
  EXPECT_EQ(std::string(rebuilt.begin() + 592, rebuilt.begin() + 596), "data");
  EXPECT_TRUE(std::equal(rebuilt.begin() + 600, rebuilt.end(), damaged.begin() + 600));
}

TEST(RebuildWithoutRoom, RawAudioGetsABlockInsertedWhereTheFileSystemCanElseANewFile) {
  fixtures::TempDir dir;
  const Bytes raw = fixtures::Samples(10000);
  const std::string path = dir.Write("dump.raw", raw);
  const bool inserts = InsertsRanges(dir.path());

  const WriteOutcome outcome = WriteRebuild(PlanFor(raw, 0), {path, {}, false});
  ASSERT_TRUE(outcome.written) << outcome.refusal << outcome.error;
  if (inserts) {
    EXPECT_EQ(outcome.written->way, Way::kInsertedBlock);
    const Bytes rebuilt = ReadAll(path);
    ASSERT_EQ(rebuilt.size(), raw.size() + outcome.written->inserted);
    EXPECT_TRUE(std::equal(raw.begin(), raw.end(), rebuilt.begin() + outcome.written->data_offset));
    ASSERT_TRUE(UndoRebuild(path).undone);
    EXPECT_EQ(ReadAll(path), raw);
  } else {
    EXPECT_EQ(outcome.written->way, Way::kNewFile);
    EXPECT_EQ(ReadAll(path), raw);
    EXPECT_EQ(outcome.written->path, (dir.path() / "dump.rebuilt.wav").string());
  }
}

TEST(RebuildWithoutRoom, AFileSystemWithoutInsertedRangesGetsANewFile) {
  const std::filesystem::path shm = "/dev/shm";
  if (!std::filesystem::is_directory(shm)) GTEST_SKIP() << "no tmpfs here";
  const std::filesystem::path folder = shm / ("wavheader-test-" + std::to_string(::getpid()));
  std::filesystem::create_directory(folder);
  const Bytes raw = fixtures::Samples(10000);
  const std::string path = (folder / "dump.raw").string();
  fixtures::WriteFile(path, raw);
  const WriteOutcome outcome = WriteRebuild(PlanFor(raw, 0), {path, {}, false});
  const Bytes original = ReadAll(path);
  const Bytes made = ReadAll((folder / "dump.rebuilt.wav").string());
  const bool undo_left = Exists(UndoPathFor(path));
  std::filesystem::remove_all(folder);

  ASSERT_TRUE(outcome.written) << outcome.refusal << outcome.error;
  EXPECT_EQ(outcome.written->way, Way::kNewFile);
  EXPECT_NE(outcome.written->why_new_file.find("cannot insert"), std::string::npos);
  EXPECT_FALSE(undo_left) << "the undo file of the insert that could not be";
  EXPECT_EQ(original, raw);
  ASSERT_EQ(made.size(), 44 + raw.size());
  EXPECT_TRUE(std::equal(raw.begin(), raw.end(), made.begin() + 44));
}

TEST(RebuildInPlace, AHeaderThatLostOnlyItsFirstBytesKeepsItsChunksAndTheirMetadata) {
  fixtures::TempDir dir;
  const Bytes healthy = fixtures::Riff()
                            .Chunk("fmt ", fixtures::PcmFormat(8000, 1, 16))
                            .List("INFO", {{"INAM", "Monday's dictation"}})
                            .Chunk("bext", Bytes(603, 'b'))
                            .Chunk("data", fixtures::Samples(4000))
                            .Build();
  Bytes damaged = healthy;
  std::fill_n(damaged.begin(), 4, 0x5A);  // "RIFF" overwritten
  fixtures::SetLe32(damaged, 4, 0);
  const std::string path = dir.Write("take.wav", damaged);
  const std::uint64_t audio = healthy.size() - 4000;

  ASSERT_TRUE(WriteRebuild(PlanFor(damaged, audio), {path, {}, false}).written);
  EXPECT_EQ(ReadAll(path), healthy);

  // A record of its own (--format said otherwise) cannot keep the chunks: the old format would
  // stay among them.
  fixtures::WriteFile(path, damaged);
  std::filesystem::remove(UndoPathFor(path));
  Plan other = PlanFor(damaged, audio);
  other.format.rate = 16000;
  other.record = FormatRecordFor(other.format);
  ASSERT_TRUE(WriteRebuild(other, {path, {}, false}).written);
  const Bytes rebuilt = ReadAll(path);
  EXPECT_EQ(std::string(rebuilt.begin() + 36, rebuilt.begin() + 40), "JUNK");
}

// Chunks lie at even offsets and a JUNK chunk takes at least its 8-byte header: the audio of a
// header that fills more than the smallest one starts at an even offset, 8 bytes on or more.
TEST(RebuildInPlace, TheHeaderFitsOnlyWhereItsChunksCanEndExactlyAtTheAudio) {
  const std::size_t plain = 16;  // a PCM record: the smallest header takes 44 bytes
  for (const auto& [offset, fits] : std::vector<std::pair<std::uint64_t, bool>>{
           {43, false}, {44, true}, {45, false}, {46, false}, {50, false}, {52, true}, {53, false}, {8192, true}})
    EXPECT_EQ(HeaderFits(plain, offset), fits) << offset;
  EXPECT_TRUE(HeaderFits(18, 46));  // an 18-byte record: 46 bytes
  EXPECT_TRUE(HeaderFits(17, 46));  // an odd record and its pad byte

  fixtures::TempDir dir;
  Bytes odd = Damaged(0, 45);
  const std::string path = dir.Write("take.wav", odd);
  const WriteOutcome outcome = WriteRebuild(PlanFor(odd, 45), {path, {}, false});
  ASSERT_TRUE(outcome.written) << outcome.refusal << outcome.error;
  EXPECT_EQ(outcome.written->way, Way::kNewFile);
  EXPECT_NE(outcome.written->why_new_file.find("odd byte"), std::string::npos);
  EXPECT_EQ(ReadAll(path), odd);
}

TEST(RebuildToANewFile, OutputTakesTheHeaderAndACopyOfTheAudio) {
  fixtures::TempDir dir;
  const Bytes damaged = Damaged(44, 0);
  const std::string path = dir.Write("take.wav", damaged);
  const std::string output = (dir.path() / "fixed.wav").string();

  const WriteOutcome outcome = WriteRebuild(PlanFor(damaged, 44), {path, output, false});
  ASSERT_TRUE(outcome.written) << outcome.refusal << outcome.error;
  EXPECT_EQ(ReadAll(path), damaged);
  EXPECT_EQ(ReadAll(output), kHealthy);
  EXPECT_FALSE(Exists(UndoPathFor(path)));

  // A second time the new file is there: refused, and it stays as it is.
  const WriteOutcome again = WriteRebuild(PlanFor(damaged, 44), {path, output, false});
  EXPECT_FALSE(again.written);
  EXPECT_NE(again.refusal.find("exists already"), std::string::npos);
  EXPECT_EQ(ReadAll(output), kHealthy);
}

TEST(RebuildRefusals, NothingIsWrittenAndNoUndoFileIsLeft) {
  fixtures::TempDir dir;
  const Bytes damaged = Damaged(44, 0);
  const std::string path = dir.Write("take.wav", damaged);

  Plan grown = PlanFor(damaged, 44);
  grown.file_size -= 2;  // the file grew since it was planned
  const WriteOutcome refused = WriteRebuild(grown, {path, {}, false});
  EXPECT_FALSE(refused.written);
  EXPECT_NE(refused.refusal.find("size changed"), std::string::npos);

  const WriteOutcome dry = WriteRebuild(PlanFor(damaged, 44), {path, {}, true});
  EXPECT_TRUE(dry.written);

  fixtures::WriteFile(UndoPathFor(path), Bytes{1, 2, 3});  // an earlier rebuild's
  EXPECT_NE(WriteRebuild(PlanFor(damaged, 44), {path, {}, false}).refusal.find("undo file"), std::string::npos);
  EXPECT_EQ(ReadAll(UndoPathFor(path)), (Bytes{1, 2, 3}));
  std::filesystem::remove(UndoPathFor(path));

  EXPECT_EQ(ReadAll(path), damaged);
  EXPECT_FALSE(Exists(UndoPathFor(path)));
}

TEST(RebuildUndo, RefusesAFileChangedSinceItsRebuild) {
  fixtures::TempDir dir;
  const Bytes damaged = Damaged(44, 0);
  const std::string path = dir.Write("take.wav", damaged);
  ASSERT_TRUE(WriteRebuild(PlanFor(damaged, 44), {path, {}, false}).written);

  for (const bool grown : {false, true}) {
    Bytes changed = kHealthy;
    if (grown)
      changed.push_back(0);
    else
      changed[24] ^= 1;  // the rate, as an editor might have set it
    fixtures::WriteFile(path, changed);
    const UndoOutcome undone = UndoRebuild(path);
    EXPECT_FALSE(undone.undone);
    EXPECT_NE(undone.refusal.find("changed since"), std::string::npos);
    EXPECT_EQ(ReadAll(path), changed);
    EXPECT_TRUE(Exists(UndoPathFor(path)));
  }
}

TEST(RebuildUndo, ARebuildStoppedBeforeItsHeaderLeavesNothingToPutBack) {
  fixtures::TempDir dir;
  const Bytes damaged = Damaged(44, 0);
  const std::string path = dir.Write("take.wav", damaged);
  ASSERT_TRUE(WriteRebuild(PlanFor(damaged, 44), {path, {}, false}).written);
  fixtures::WriteFile(path, damaged);  // as if the header had never reached the disk

  EXPECT_TRUE(UndoRebuild(path).undone);
  EXPECT_EQ(ReadAll(path), damaged);
  EXPECT_FALSE(Exists(UndoPathFor(path)));
}

TEST(UndoRecordFile, ReadsBackWhatWasWrittenAndRefusesOtherBytes) {
  const UndoRecord record{4096, 123456, 4140, 0x0123456789abcdef, {0, 1, 2, 0xff, '\n'}};
  const std::optional<UndoRecord> back = DecodeUndoRecord(EncodeUndoRecord(record));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->inserted, record.inserted);
  EXPECT_EQ(back->file_size, record.file_size);
  EXPECT_EQ(back->header_size, record.header_size);
  EXPECT_EQ(back->checksum, record.checksum);
  EXPECT_EQ(back->old_bytes, record.old_bytes);
  Bytes cut = EncodeUndoRecord(record);
  cut.pop_back();
  EXPECT_FALSE(DecodeUndoRecord(cut));
  EXPECT_FALSE(DecodeUndoRecord(Bytes{'R', 'I', 'F', 'F'}));
}

}  // namespace
}  // namespace rebuild
