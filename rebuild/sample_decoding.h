#pragma once
// Samples read back from their bytes, the way the audio detector weighs each reading of a file:
// every encoding to one scale (full scale about ±1), so that a reading's statistics compare.

#include <cstdint>

#include "rebuild/stream_format.h"

namespace rebuild {

// ITU-T G.711: the 16-bit linear value of one mu-law or A-law byte.
std::int16_t MulawToLinear(std::uint8_t byte);
std::int16_t AlawToLinear(std::uint8_t byte);

// The sample at `bytes` (BytesPerSample(encoding) of them, little-endian). Integers and the
// G.711 laws come out in [-1, 1); floats as stored, which for bytes that are no float sample
// may be NaN, infinite or absurdly large or small.
double DecodeSample(Encoding encoding, const std::uint8_t* bytes);

// A float value that no sound holds: NaN, infinite, beyond ±2 (full scale is ±1), or a nonzero
// magnitude far below what any converter or mixer leaves (bit patterns of integers read as
// floats land there). Integer encodings never give one.
bool IsAbsurdSample(double value);

}  // namespace rebuild
