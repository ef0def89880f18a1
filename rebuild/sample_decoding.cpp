#include "rebuild/sample_decoding.h"

#include <bit>
#include <cmath>

namespace rebuild {
namespace {

std::uint32_t Le32(const std::uint8_t* bytes) {
  return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
         std::uint32_t{bytes[3]} << 24;
}

std::uint64_t Le64(const std::uint8_t* bytes) {
  return std::uint64_t{Le32(bytes)} | std::uint64_t{Le32(bytes + 4)} << 32;
}

// Below this a float sample is taken for an integer's bits: even 32-bit integer audio's
// smallest step is 4.7e-10, and a float mixer's quietest tail stays far above 1e-20.
constexpr double kSmallestSound = 1e-20;

}  // namespace

std::int16_t MulawToLinear(std::uint8_t byte) {
  const int code = static_cast<std::uint8_t>(~byte);
  const int exponent = (code >> 4) & 0x07;
  const int magnitude = ((((code & 0x0F) << 3) + 0x84) << exponent) - 0x84;
  return static_cast<std::int16_t>((code & 0x80) ? -magnitude : magnitude);
}

std::int16_t AlawToLinear(std::uint8_t byte) {
  const int code = byte ^ 0x55;
  const int exponent = (code >> 4) & 0x07;
  int magnitude = (code & 0x0F) << 4;
  magnitude += exponent == 0 ? 8 : 0x108;
  if (exponent > 1) magnitude <<= exponent - 1;
  return static_cast<std::int16_t>((code & 0x80) ? magnitude : -magnitude);
}

double DecodeSample(Encoding encoding, const std::uint8_t* bytes) {
  switch (encoding) {
    case Encoding::kU8:
      return (bytes[0] - 128) / 128.0;
    case Encoding::kS16:
      return static_cast<std::int16_t>(bytes[0] | bytes[1] << 8) / 32768.0;
    case Encoding::kS24: {
      const std::uint32_t bits = std::uint32_t{bytes[0]} << 8 | std::uint32_t{bytes[1]} << 16 |
                                 std::uint32_t{bytes[2]} << 24;
      return (static_cast<std::int32_t>(bits) >> 8) / 8388608.0;
    }
    case Encoding::kS32:
      return static_cast<std::int32_t>(Le32(bytes)) / 2147483648.0;
    case Encoding::kF32:
      return std::bit_cast<float>(Le32(bytes));
    case Encoding::kF64:
      return std::bit_cast<double>(Le64(bytes));
    case Encoding::kMulaw:
      return MulawToLinear(bytes[0]) / 32768.0;
    case Encoding::kAlaw:
      return AlawToLinear(bytes[0]) / 32768.0;
  }
  return 0;
}

bool IsAbsurdSample(double value) {
  const double magnitude = std::fabs(value);
  return !(magnitude <= 2.0) || (magnitude != 0 && magnitude < kSmallestSound);
}

}  // namespace rebuild
