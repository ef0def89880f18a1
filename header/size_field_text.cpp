/*
 * Turns a 32-bit size into size-field text and such text back into bytes. Encoding has to pad
 * before it swaps, since SwapHexBytes refuses any length but 8. Decoding needs no swap, because
 * the pairs already stand in file order.
 */
#include "header/size_field_text.h"

#include <algorithm>

#include "header/errors.h"

namespace header {
namespace {

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string PadHexTo8(std::string text) {
  while (text.size() < 8) text.insert(text.begin(), '0');
  return text;
}

std::string SwapHexBytes(const std::string& text) {
  if (text.size() != 8) throw ConvertError(text);
  return text.substr(6, 2) + text.substr(4, 2) + text.substr(2, 2) + text.substr(0, 2);
}

std::string HexText(std::uint32_t value) {
  // As "%02X" prints it, without the cost of a format string.
  static constexpr char kDigits[] = "0123456789ABCDEF";
  char digits[8];
  char* first = digits + sizeof digits;
  do {
    *--first = kDigits[value % 16];
    value /= 16;
  } while (value != 0);
  // A value below 16 leaves one digit: 10 gives "A" and becomes "0A".
  if (first == digits + sizeof digits - 1) *--first = '0';
  return std::string(first, digits + sizeof digits);
}

std::string EncodeSizeField(std::uint32_t value) { return SwapHexBytes(PadHexTo8(HexText(value))); }

std::array<std::uint8_t, 4> DecodeSizeField(const std::string& text) {
  std::array<std::uint8_t, 4> bytes{};
  for (std::size_t k = 0; k < 4; ++k) {
    const std::size_t at = 2 * k;
    const int high = at + 1 < text.size() ? HexDigitValue(text[at]) : -1;
    const int low = at + 1 < text.size() ? HexDigitValue(text[at + 1]) : -1;
    // A text that is too short fails here too. "E0" yields its first pair, then at is 2 and the
    // message is just "X"; std::min keeps substr from throwing out_of_range when at lies past the
    // end.
    if (high < 0 || low < 0) throw ConvertError("X" + text.substr(std::min(at, text.size()), 2));
    bytes[k] = static_cast<std::uint8_t>(high * 16 + low);
  }
  return bytes;
}

}  // namespace header
