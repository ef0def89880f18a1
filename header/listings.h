#pragma once
// The two listings. Both only read the file and never raise: a file that cannot be opened, or
// that lacks a chunk, still yields its five (header) or six (wave format) lines.

#include "header/header_view.h"

namespace header {

// "List Header": the RIFF, WAVE, "fmt ", "data" and INFO list lines, into LineList::kHeader.
void ListHeader(HeaderView& view);

// "List WaveFormat": where "fmt " lies and the first five fields of its format record, into
// LineList::kWaveFormat.
void ListWaveFormat(HeaderView& view);

}  // namespace header
