#pragma once
// The subcommands, one file at a time. Each runs the header tools on a MemoryView and turns
// what they leave there (lines, captions, the error dialog's text) into the file's result.

#include <string>
#include <vector>

#include "header/header_view.h"

namespace cli {

struct FileResult {
  std::vector<std::string> lines;  // for standard output
  std::string error;               // the message after "wavheader: FILE: "; empty if none
  bool needs_repair = false;       // check: a size field differs from what fix would write
};

// header and format: the listing's lines. A file that cannot be opened is an error.
FileResult ListFile(const std::string& path, header::LineList list);

// fix: the correction, then the seven values it leaves in the labels.
FileResult FixFile(const std::string& path, bool dry_run);

// check: a dry-run correction, compared with the size fields the file holds now.
FileResult CheckFile(const std::string& path);

}  // namespace cli
