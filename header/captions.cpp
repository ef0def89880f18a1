/*
 * Turns numbers into label text and back, refusing text that does not parse whole.
 */
#include "header/captions.h"

#include <charconv>

#include "header/errors.h"

namespace header {

std::string DecimalText(std::int64_t value) { return std::to_string(value); }

std::int64_t ParseCaption(const std::string& caption) {
  std::int64_t value = 0;
  const char* begin = caption.data();
  const char* end = begin + caption.size();
  const auto [stop, error] = std::from_chars(begin, end, value);
  // For "12x" the parse succeeds with 12 but stops at the x.
  if (caption.empty() || error != std::errc{} || stop != end) throw ConvertError(caption);
  return value;
}

}  // namespace header
