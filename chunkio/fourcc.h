#pragma once
// Four-character codes: four 8-bit characters, the first one in the lowest byte, so that the
// code's little-endian bytes are the characters as they stand in a file.

#include <cstdint>
#include <string>
#include <string_view>

namespace chunkio {

using FOURCC = std::uint32_t;

// Flag for StringToFourCC: fold the text to upper case first.
inline constexpr unsigned MMIO_TOUPPER = 0x0010;

constexpr FOURCC MakeFourCC(char a, char b, char c, char d) {
  return FOURCC{static_cast<unsigned char>(a)} | FOURCC{static_cast<unsigned char>(b)} << 8 |
         FOURCC{static_cast<unsigned char>(c)} << 16 | FOURCC{static_cast<unsigned char>(d)} << 24;
}

// A little-endian 32-bit field, as chunk headers store identifiers and sizes.
constexpr std::uint32_t LoadLe32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
         std::uint32_t{p[3]} << 24;
}

// The code of a text of up to four characters; a shorter text is padded with blanks.
FOURCC StringToFourCC(std::string_view text, unsigned flags);

// The four characters of a code, lowest byte first.
std::string FourCCChars(FOURCC code);

// True when every character is printable ASCII (blank to tilde), as in every real identifier.
bool IsPrintableFourCC(FOURCC code);

inline constexpr FOURCC kRiff = MakeFourCC('R', 'I', 'F', 'F');
inline constexpr FOURCC kList = MakeFourCC('L', 'I', 'S', 'T');
inline constexpr FOURCC kWave = MakeFourCC('W', 'A', 'V', 'E');
inline constexpr FOURCC kInfo = MakeFourCC('I', 'N', 'F', 'O');
inline constexpr FOURCC kFmt = MakeFourCC('f', 'm', 't', ' ');
inline constexpr FOURCC kData = MakeFourCC('d', 'a', 't', 'a');

}  // namespace chunkio
