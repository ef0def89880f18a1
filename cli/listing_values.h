#pragma once
// The numbers in the listings' lines, for the JSON writer: the listings word their findings as
// the window shows them, and these read the numbers back out of those words.

#include <optional>
#include <string>

#include "cli/file_result.h"

namespace cli {

// "fmt : Offset: 20 - Size 16": the line's name without its padding, the offset, the size.
std::optional<ChunkPlace> ParseChunkLine(const std::string& line);

// "fmt : SamplesPerSec: 8000": the field under its JSON key ("samples_per_sec"). A field not in
// the format record's list gives nothing.
std::optional<FormatValue> ParseFormatLine(const std::string& line);

}  // namespace cli
