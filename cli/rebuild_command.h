#pragma once
// rebuild: a header written anew for a file whose header is gone, and its undo.

#include <string>

#include "cli/arguments.h"
#include "cli/file_result.h"

namespace cli {

FileResult RebuildFile(const std::string& path, const Invocation::Rebuild& options, bool dry_run);

// rebuild --undo.
FileResult UndoRebuildOf(const std::string& path);

// check's words for a file that is no RIFF file but whose bytes read as audio; empty otherwise.
std::string RebuildHint(const std::string& path);

}  // namespace cli
