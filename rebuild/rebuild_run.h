#pragma once
// One rebuild from its request to the bytes on the disk, as the command-line tool and the
// windows run it: the plan, then the write.

#include <optional>
#include <string>

#include "rebuild/header_writer.h"
#include "rebuild/rebuild_plan.h"

namespace rebuild {

struct RebuildOutcome {
  std::optional<Plan> plan;
  std::optional<Written> written;  // with both: rebuilt (or, in a dry run, would be)
  std::string refusal;             // nothing written: why and what to give
  std::string error;               // an I/O error, in the program's words
};

RebuildOutcome RunRebuild(const RebuildRequest& request, const std::optional<std::string>& output, bool dry_run);

// Whether the file at `path` is no wave file but its bytes read as audio: a header that is
// gone, which a rebuild may write anew. Reads a bounded part of the file.
bool LooksLikeLostHeader(const std::string& path);

}  // namespace rebuild
