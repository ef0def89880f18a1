#pragma once
// Decimal text for the value labels, and the parse back. The labels are the store of every
// number the correction computes, so each later step reads its numbers from these texts.

#include <cstdint>
#include <string>

namespace header {

std::string DecimalText(std::int64_t value);

// A caption's value: optional minus sign, then decimal digits, nothing else. Anything that is
// not such a number, or does not fit in 64 bits, raises ConvertError.
std::int64_t ParseCaption(const std::string& caption);

}  // namespace header
