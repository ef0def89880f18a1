#pragma once
// The two listings. Both only read the file and never raise: a file that cannot be opened, or
// that lacks a chunk, still yields its five (header) or six (wave format) lines.
//
// Each listing is first read into values, then worded as lines: the window and the text output
// show the lines, the JSON output takes the values, so no number is ever parsed back out of a
// line (a line prints a RIFF file's sizes as signed 32-bit numbers, as its fields hold them).

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "header/header_view.h"

namespace header {

// One chunk of a listing: where its data starts and the size its header states. A chunk that
// the search did not find is 0 and 0.
struct ListedChunk {
  const char* id = "";  // "RIFF", "WAVE", "fmt", "data" or "info"
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
};

// "List Header": the file's first chunk, the WAVE form, "fmt ", "data" and the INFO list.
struct HeaderListing {
  bool wide = false;  // an RF64 or BW64 file: its numbers are printed in full
  std::array<ListedChunk, 5> chunks;
};

// "List WaveFormat": where "fmt " lies and the first five fields of its format record, in the
// order the listing shows them. A field the chunk does not hold whole is 0.
struct WaveFormatListing {
  struct Field {
    const char* name;  // as the line names it: "AvgBytesPerSec"
    std::uint32_t value;
  };
  bool wide = false;
  ListedChunk fmt;
  std::array<Field, 5> fields;
};

HeaderListing ReadHeaderListing(const std::string& path);
WaveFormatListing ReadWaveFormatListing(const std::string& path);

// The lines as the window shows them.
std::vector<std::string> HeaderLines(const HeaderListing& listing);
std::vector<std::string> WaveFormatLines(const WaveFormatListing& listing);

// "List Header" and "List WaveFormat" of the view's file, into LineList::kHeader and
// LineList::kWaveFormat.
void ListHeader(HeaderView& view);
void ListWaveFormat(HeaderView& view);

}  // namespace header
