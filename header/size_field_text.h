#pragma once
// Size-field text: a 32-bit size as 8 upper-case hex digits whose byte pairs, read left to right,
// are the bytes as a little-endian field stores them (992 is "E0030000"). The value labels
// "RIFF Hexa" and "DATA Size" show it, and the correction writes the bytes it decodes to.

#include <array>
#include <cstdint>
#include <string>

namespace header {

// Puts "0" in front of the text until it is 8 characters long.
std::string PadHexTo8(std::string text);

// The characters at positions 7, 8, 5, 6, 3, 4, 1, 2 (from 1) of an 8-character text.
std::string SwapHexBytes(const std::string& text);

// Upper-case hexadecimal with at least two digits: 0 is "00", 992 is "3E0".
std::string HexText(std::uint32_t value);

// HexText, padded, swapped.
std::string EncodeSizeField(std::uint32_t value);

// The four bytes to write, in file order. Each pair is read as a hexadecimal number; a pair
// that is not one raises ConvertError.
std::array<std::uint8_t, 4> DecodeSizeField(const std::string& text);

}  // namespace header
