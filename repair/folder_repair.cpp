/*
 * Turns each entry of a FileWalk into a Done, one per call: a walk error passes through as an
 * error outcome, a file goes to Fix.
 */
#include "repair/folder_repair.h"

namespace repair {
namespace {

FixOptions OptionsFor(const FolderPolicy& policy) {
  FixOptions options;
  options.dry_run = policy.dry_run;
  options.keep_mtime = policy.keep_mtime;
  options.min_age_seconds = policy.min_age_seconds;
  // Fixed here, since FolderPolicy has no field to turn it off.
  options.skip_open_for_writing = true;
  return options;
}

}  // namespace

FolderRepair::FolderRepair(const std::string& folder, const FolderPolicy& policy)
    : walk_({folder}, true, false), options_(OptionsFor(policy)) {}

std::optional<FolderRepair::Done> FolderRepair::Next() {
  while (std::optional<WalkEntry> entry = walk_.Next()) {
    if (!entry->error.empty()) {
      Outcome failed;
      failed.status = Status::kError;
      failed.message = std::move(entry->error);
      return Done{std::move(entry->path), std::move(failed)};
    }
    platform::FileInfo info;
    // A second hard link has the same id, so its insert fails and it is passed over. When PathInfo
    // fails, no id is recorded and Fix still gets the path.
    if (platform::PathInfo(entry->path, info) == 0 && !seen_.insert(info.id).second) continue;
    Outcome outcome = Fix(entry->path, options_);
    return Done{std::move(entry->path), std::move(outcome)};
  }
  return std::nullopt;
}

}  // namespace repair
