#include "rebuild/stream_format.h"

#include <gtest/gtest.h>

#include "support/riff_builder.h"

namespace rebuild {
namespace {

TEST(FormatText, ReadsEachEncodingAndRefusesWhatIsNoFormat) {
  for (const Encoding encoding : kAllEncodings) {
    const std::string text = std::string(InfoOf(encoding).name) + ":44100:2";
    const std::optional<StreamFormat> format = ParseFormatText(text);
    ASSERT_TRUE(format) << text;
    EXPECT_EQ(format->encoding, encoding);
    EXPECT_EQ(format->Text(), text);
  }
  for (const char* bad : {"s16:48000", "s16:0:2", "s16:48000:0", "s16:48000:65", "s12:48000:2",
                          "s16:48k:2", "s16:48000:2:1", "s16:-1:2", ":48000:2", "s16:4294967296:1"})
    EXPECT_FALSE(ParseFormatText(bad)) << bad;
}

TEST(FormatRecord, WrittenRecordsReadBackAsTheirStream) {
  for (const Encoding encoding : kAllEncodings) {
    for (const std::uint16_t channels : {std::uint16_t{1}, std::uint16_t{2}, std::uint16_t{6}}) {
      const StreamFormat format{encoding, 96000, channels};
      const std::vector<std::uint8_t> record = FormatRecordFor(format);
      EXPECT_EQ(record.size(), InfoOf(encoding).format_tag == kFormatPcm ? 16u : 18u);
      EXPECT_EQ(ReadFormatRecord(record), format) << format.Text();
    }
  }
}

// fixtures::ExtensibleS24Stereo with its block alignment set.
std::vector<std::uint8_t> Extensible(std::uint8_t block_align) {
  std::vector<std::uint8_t> record = fixtures::ExtensibleS24Stereo();
  record[12] = block_align;
  return record;
}

TEST(FormatRecord, ExtensibleRecordsAreReadThroughTheirSubformat) {
  EXPECT_EQ(ReadFormatRecord(Extensible(6)), (StreamFormat{Encoding::kS24, 48000, 2}));
  EXPECT_FALSE(ReadFormatRecord(Extensible(8)));  // a block that is no frame
  std::vector<std::uint8_t> unknown = Extensible(6);
  unknown[39] = 0;  // a GUID of no encoding here
  EXPECT_FALSE(ReadFormatRecord(unknown));
  const std::vector<std::uint8_t> whole = Extensible(6);
  EXPECT_FALSE(ReadFormatRecord(std::span(whole).first(18)));
}

}  // namespace
}  // namespace rebuild
