// What survives of a lost header in the file: the format and data chunks wherever they lie, and
// the stream the broadcast extension's coding history and the iXML text state.

#include "rebuild/survivors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/memory_source.h"
#include "support/riff_builder.h"

namespace rebuild {
namespace {

using fixtures::Bytes;
using fixtures::Riff;

using fixtures::ExtensibleS24Stereo;

// A broadcast extension: its 602 bytes of fixed fields, the description first, then the history.
Bytes Bext(const std::string& description, const std::string& history) {
  Bytes out(602, 0);
  std::copy(description.begin(), description.end(), out.begin());
  fixtures::PutText(out, history);
  return out;
}

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes Zeroed(Bytes file, std::size_t count) {
  std::fill_n(file.begin(), count, 0);
  return file;
}

Bytes Overwritten(Bytes file, const std::string& with) {
  std::copy(with.begin(), with.end(), file.begin());
  return file;
}

// Where the next chunk a builder adds will start.
std::uint64_t Next(const Riff& riff) { return riff.size(); }

Survivors Find(const Bytes& file) { return FindSurvivors(fixtures::MemorySource(file)); }

TEST(Survivors, FormatAndDataBehindALostFirstChunkHeader) {
  const Bytes canonical = fixtures::CanonicalWave(1000, 48000, 2, 16).Build();
  const Bytes rf64 = fixtures::CanonicalRf64(1000);
  struct Case {
    const char* name;
    Bytes file;
    std::uint64_t fmt_at, data_at;
    std::uint32_t data_size;
  } cases[] = {
      {"RIFF overwritten", Overwritten(canonical, "XXXX"), 12, 36, 1000},
      {"RIFF and its size zeroed", Zeroed(canonical, 8), 12, 36, 1000},
      {"RF64 overwritten: ds64 leads on", Overwritten(rf64, "XXXX"), 48, 72, 0xFFFFFFFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Survivors found = Find(c.file);
    ASSERT_TRUE(found.fmt);
    EXPECT_EQ(found.fmt->chunk_offset, c.fmt_at);
    EXPECT_EQ(found.fmt->record, Bytes(c.file.begin() + c.fmt_at + 8, c.file.begin() + c.fmt_at + 24));
    ASSERT_TRUE(found.data);
    EXPECT_EQ(found.data->header_offset, c.data_at);
    EXPECT_EQ(found.data->audio_offset, c.data_at + 8);
    EXPECT_EQ(found.data->stated_size, c.data_size);
  }
  EXPECT_EQ(Find(canonical).fmt->format, (StreamFormat{Encoding::kS16, 48000, 2}));
}

TEST(Survivors, FormatChunkOnlyWholeAndReadable) {
  const auto after_junk = [](const Bytes& fmt_chunk) {
    // At an odd offset: a writer that left a pad byte out.
    return Riff().Chunk("JUNK", Bytes(5, 0), false).Append(fmt_chunk).Chunk("data", fixtures::Samples(400)).Build();
  };
  const auto chunk = [](std::uint32_t size, const Bytes& data) {
    Bytes out = Text("fmt ");
    fixtures::PutLe32(out, size);
    out.insert(out.end(), data.begin(), data.end());
    return out;
  };
  Bytes compressed = fixtures::PcmFormat(44100, 2, 16);
  compressed[0] = 0x55;
  Bytes oversized = fixtures::PcmFormat(8000, 1, 16);
  oversized.resize(2000);
  Bytes cut_off = chunk(16, fixtures::PcmFormat(8000, 1, 16));
  cut_off.resize(cut_off.size() - 6);
  struct Case {
    const char* name;
    Bytes file;
    std::optional<std::size_t> record_bytes;
  } cases[] = {
      {"extensible, whole", after_junk(chunk(40, ExtensibleS24Stereo())), 40},
      {"plain, at an odd offset", after_junk(chunk(16, fixtures::PcmFormat(8000, 1, 16))), 16},
      {"compressed samples", after_junk(chunk(16, compressed)), std::nullopt},
      {"a size past any record", after_junk(chunk(2000, oversized)), std::nullopt},
      {"cut by the file's end", Riff().Append(cut_off).Build(), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Survivors found = Find(Zeroed(c.file, 4));
    ASSERT_EQ(found.fmt.has_value(), c.record_bytes.has_value());
    if (found.fmt) {
      EXPECT_EQ(found.fmt->record.size(), *c.record_bytes);
    }
  }
}

TEST(Survivors, ZeroedHeaderLeavesTheBroadcastAndIxmlAnswersAndTheirChain) {
  Riff riff;
  riff.Chunk("fmt ", ExtensibleS24Stereo())
      .Chunk("bext", Bext("Take 3", "A=ANALOGUE,M=mono,T=tape\r\nA=PCM,F=48000,W=24,M=stereo,T=recorder\r\n"))
      .Chunk("iXML", Text("<BWFXML><SPEED><FILE_SAMPLE_RATE>48000</FILE_SAMPLE_RATE></SPEED></BWFXML>"));
  const std::uint64_t data_at = Next(riff);
  const Bytes file = Zeroed(riff.Chunk("data", fixtures::Samples(3000)).Build(), 44);

  const Survivors found = Find(file);
  EXPECT_FALSE(found.fmt);
  EXPECT_EQ(found.bext, (PartialFormat{Encoding::kS24, 48000, 2}));
  EXPECT_EQ(found.ixml, (PartialFormat{std::nullopt, 48000, std::nullopt}));
  ASSERT_TRUE(found.data);
  EXPECT_EQ(found.data->audio_offset, data_at + 8);
}

TEST(Survivors, DataInsideTextDoesNotWinOverTheChunkTheChainLeadsTo) {
  // "data" at an even offset with zero bytes behind it: a data header of size 0, by its bytes.
  Riff riff;
  riff.Chunk("fmt ", fixtures::PcmFormat(8000, 1, 16)).Chunk("bext", Bext("Dictation data", ""));
  const std::uint64_t data_at = Next(riff);
  const Bytes file = Overwritten(riff.Chunk("data", fixtures::Samples(3000)).Build(), "XXXX");
  const std::size_t text_data = 36 + 8 + 10;
  ASSERT_EQ(std::string(file.begin() + text_data, file.begin() + text_data + 4), "data");
  ASSERT_EQ(fixtures::GetLe32(file, text_data + 4), 0u);

  const Survivors found = Find(file);
  ASSERT_TRUE(found.data);
  EXPECT_EQ(found.data->header_offset, data_at);
}

TEST(Survivors, WithoutAChainTheFirstPlausibleDataHeaderIsTaken) {
  struct Case {
    const char* name;
    Bytes file;
    std::uint64_t data_at;
  };
  // The format chunk and the list's header lost; the list's text holds "data".
  const auto lost_header = [](const char* name, const std::string& comment) {
    Riff riff;
    riff.Chunk("fmt ", fixtures::PcmFormat(8000, 1, 16)).List("INFO", {{"ICMT", comment}});
    const std::uint64_t data_at = Next(riff);
    return Case{name, Zeroed(riff.Chunk("data", fixtures::Samples(400)).Build(), 44), data_at};
  };
  const Case cases[] = {
      // " was" reads as a size of about 2 GB.
      lost_header("text's size past the file", "raw data was kept"),
      // "xdata" puts it at an odd offset; its size field reads 0.
      lost_header("text's at an odd offset", std::string("xdata\0\0\0\0\0", 10)),
      {"the data header alone", Zeroed(fixtures::CanonicalWave(400).Build(), 36), 36},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Survivors found = Find(c.file);
    ASSERT_TRUE(found.data);
    EXPECT_EQ(found.data->header_offset, c.data_at);
  }
  EXPECT_FALSE(Find(Zeroed(fixtures::CanonicalWave(400).Build(), 44)).data);
}

TEST(Survivors, OneReadOfTheFirst64KiBAndTextCutByIt) {
  // An iXML chunk that crosses the window's end: what lies in front of the end is read.
  Riff riff;
  riff.Chunk("fmt ", fixtures::PcmFormat(8000, 1, 16)).Chunk("JUNK", Bytes(kSurvivorWindow - 200, 0));
  Bytes xml = Text("<BWFXML><SPEED><FILE_SAMPLE_RATE>22050</FILE_SAMPLE_RATE></SPEED>");
  xml.resize(200, ' ');
  fixtures::PutText(xml, "<TRACK_LIST><TRACK_COUNT>2</TRACK_COUNT></TRACK_LIST></BWFXML>");
  const Bytes file = riff.Chunk("iXML", xml).Chunk("data", fixtures::Samples(200000)).Build();

  fixtures::MemorySource source(file);
  const Survivors found = FindSurvivors(source);
  EXPECT_EQ(found.ixml, (PartialFormat{std::nullopt, 22050, std::nullopt}));
  EXPECT_EQ(source.reads, 1u);
  EXPECT_EQ(source.bytes_read, kSurvivorWindow);
}

TEST(Survivors, IxmlTextEndsWithItsChunk) {
  const std::string xml = "<BWFXML><SPEED><FILE_SAMPLE_RATE>16000</FILE_SAMPLE_RATE>";
  const std::string past_it = "<AUDIO_BIT_DEPTH>16</AUDIO_BIT_DEPTH></SPEED><TRACK_LIST><TRACK_COUNT>2</TRACK_COUNT>";
  Riff riff;
  riff.ChunkSized("iXML", static_cast<std::uint32_t>(xml.size()), Text(xml + past_it));
  const Bytes file = Zeroed(riff.Chunk("data", fixtures::Samples(400)).Build(), 8);
  EXPECT_EQ(Find(file).ixml, (PartialFormat{std::nullopt, 16000, std::nullopt}));
}

TEST(CodingHistory, TheLatestStepWithAFrequencyStatesTheStream) {
  struct Case {
    const char* history;
    PartialFormat expected;
  } cases[] = {
      {"A=ANALOGUE,M=stereo,T=Studer A816\r\n"
       "A=PCM,F=44100,W=16,M=stereo,T=CD\r\n"
       "A=PCM,F=48000,W=24,M=mono,T=resampled, F=96000 before\r\n"
       "T=checked by ear\r\n",
       {Encoding::kS24, 48000, 1}},
      {"A=PCM,F=22050,W=8,M=dual-mono", {Encoding::kU8, 22050, 2}},
      // 32 bits are float as often as integer.
      {"a=pcm, f=8000, w=32, m=Joint-Stereo\n", {std::nullopt, 8000, 2}},
      {"A=MPEG1L2,F=48000,B=192,M=stereo", {std::nullopt, 48000, 2}},  // compressed: no encoding
      {"A=PCM,F=48000,W=20,M=multitrack", {std::nullopt, 48000, std::nullopt}},
      {"F=48000,W=16", {std::nullopt, 48000, std::nullopt}},  // no A=: the width alone is no encoding
      {"A=PCM,W=16,M=mono", {}},                              // no step states a frequency
      {"A=PCM,F=48kHz,W=16,M=mono", {Encoding::kS16, std::nullopt, 1}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadCodingHistory(c.history), c.expected) << c.history;
}

TEST(Ixml, ElementsThatAreThereAnswerAndTheBextCopyFillsGaps) {
  const auto doc = [](const std::string& speed, const std::string& tracks, const std::string& more = "") {
    return "<?xml version=\"1.0\"?><BWFXML><SPEED>" + speed + "</SPEED><TRACK_LIST>" + tracks +
           "</TRACK_LIST>" + more + "</BWFXML>";
  };
  const std::string rate = "<FILE_SAMPLE_RATE> 48000 </FILE_SAMPLE_RATE>";
  const std::string two = "<TRACK_COUNT>2</TRACK_COUNT>";
  struct Case {
    std::string xml;
    PartialFormat expected;
  } cases[] = {
      {doc(rate + "<AUDIO_BIT_DEPTH>24</AUDIO_BIT_DEPTH>", two), {Encoding::kS24, 48000, 2}},
      {doc(rate, ""), {std::nullopt, 48000, std::nullopt}},
      {doc("<AUDIO_BIT_DEPTH>16</AUDIO_BIT_DEPTH>", two), {Encoding::kS16, std::nullopt, 2}},
      // 32 bits are float as often as integer.
      {doc(rate + "<AUDIO_BIT_DEPTH>32</AUDIO_BIT_DEPTH>", two), {std::nullopt, 48000, 2}},
      {doc("<FILE_SAMPLE_RATE/><FILE_SAMPLE_RATE>0</FILE_SAMPLE_RATE>", "<TRACK_COUNT>99</TRACK_COUNT>"), {}},
      {doc(rate, "",
           "<BEXT><BWF_CODING_HISTORY>A=PCM,F=44100,W=24,M=mono&#13;&#10;A=PCM,F=96000,W=16,M=stereo&#13;&#10;"
           "</BWF_CODING_HISTORY></BEXT>"),
       {Encoding::kS16, 48000, 2}},
      {"<BWFXML><SPEED><FILE_SAMPLE_RATE>48000", {}},  // no closing tag: no text
  };
  for (const Case& c : cases) EXPECT_EQ(ReadIxml(c.xml), c.expected) << c.xml;
}

}  // namespace
}  // namespace rebuild
