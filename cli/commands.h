#pragma once
// The subcommands, one file at a time. Each runs the header tools on a MemoryView of its own and
// turns what they leave there (lines, captions, the error dialog's text) into the file's result.
// They share nothing, so different files may run on different threads.

#include <string>

#include "cli/arguments.h"
#include "cli/file_result.h"
#include "header/header_view.h"

namespace cli {

// header and format: the listing's lines and their numbers. A file that cannot be opened is an
// error.
FileResult ListFile(const std::string& path, header::LineList list);

// fix: the correction, then the seven values it leaves in the labels; the size fields before
// and after. The file written is handed back open, for the run to sync.
FileResult FixFile(const std::string& path, const FixPolicy& policy, bool dry_run);

// check: a dry-run correction, compared with the size fields the file holds now.
FileResult CheckFile(const std::string& path);

}  // namespace cli
