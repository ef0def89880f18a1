// Size-field text both ways: what the "Hexa" labels show and the bytes the correction writes.

#include "header/size_field_text.h"

#include <gtest/gtest.h>

#include <random>

#include "header/errors.h"

namespace {

using header::DecodeSizeField;
using header::EncodeSizeField;

struct Encoding {
  std::uint32_t value;
  const char* hex;     // the shortest form, at least two digits
  const char* padded;  // PadHexTo8
  const char* field;   // swapped: the bytes in file order
};

TEST(SizeFieldText, EncodesAsTheFieldStoresIt) {
  const Encoding table[] = {
      {992, "3E0", "000003E0", "E0030000"},
      {956, "3BC", "000003BC", "BC030000"},
      {0, "00", "00000000", "00000000"},
      {0xFFFFFFF8, "FFFFFFF8", "FFFFFFF8", "F8FFFFFF"},  // -8 as a 32-bit two's complement
      {0x12345678, "12345678", "12345678", "78563412"},  // 8 digits: not padded
      {5, "05", "00000005", "05000000"},
  };
  for (const Encoding& e : table) {
    SCOPED_TRACE(e.value);
    EXPECT_EQ(header::HexText(e.value), e.hex);
    EXPECT_EQ(header::PadHexTo8(e.hex), e.padded);
    EXPECT_EQ(EncodeSizeField(e.value), e.field);
  }
  EXPECT_EQ(header::SwapHexBytes("ABCDEFGH"), "GHEFCDAB");
}

TEST(SizeFieldText, DecodesToTheFieldBytes) {
  EXPECT_EQ(DecodeSizeField("E0030000"), (std::array<std::uint8_t, 4>{0xE0, 0x03, 0x00, 0x00}));
  EXPECT_EQ(DecodeSizeField("f8ffffff"), (std::array<std::uint8_t, 4>{0xF8, 0xFF, 0xFF, 0xFF}));
  EXPECT_THROW(DecodeSizeField("E00300"), header::ConvertError);
  EXPECT_THROW(DecodeSizeField("E003G000"), header::ConvertError);
}

TEST(SizeFieldText, RoundTripOfAny32BitValueGivesItsLittleEndianBytes) {
  std::mt19937 random(2026);
  std::vector<std::uint32_t> values = {0, 1, 0xFF, 0x100, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
  for (int i = 0; i < 10000; ++i) values.push_back(static_cast<std::uint32_t>(random()));
  for (const std::uint32_t v : values) {
    const auto bytes = DecodeSizeField(EncodeSizeField(v));
    const std::uint32_t back = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | std::uint32_t{bytes[3]} << 24;
    ASSERT_EQ(back, v);
  }
}

}  // namespace
