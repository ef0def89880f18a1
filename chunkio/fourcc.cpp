/*
 * Builds codes from text and takes them apart again by shifting eight bits per character, so the
 * results do not depend on the host's byte order.
 */
#include "chunkio/fourcc.h"

namespace chunkio {

FOURCC StringToFourCC(std::string_view text, unsigned flags) {
  char chars[4] = {' ', ' ', ' ', ' '};
  // Characters past the fourth are ignored; an empty text gives four blanks.
  for (std::size_t i = 0; i < 4 && i < text.size(); ++i) {
    char c = text[i];
    if ((flags & MMIO_TOUPPER) && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    chars[i] = c;
  }
  return MakeFourCC(chars[0], chars[1], chars[2], chars[3]);
}

std::string FourCCChars(FOURCC code) {
  std::string chars(4, ' ');
  for (int i = 0; i < 4; ++i) chars[i] = static_cast<char>((code >> (8 * i)) & 0xFFu);
  return chars;
}

bool IsPrintableFourCC(FOURCC code) {
  for (int shift = 0; shift < 32; shift += 8) {
    const unsigned c = (code >> shift) & 0xFFu;
    if (c < 0x20 || c > 0x7E) return false;
  }
  return true;
}

}  // namespace chunkio
