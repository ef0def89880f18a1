#pragma once
// A folder's recordings repaired one after the other, as a recorder may do at each launch: the
// walk of `wavheader -r` (files named .wav, .wave, .rf64 or .bw64, in byte order of their paths,
// through its subfolders), with no link followed, not even one to a file, and each file taken
// once however many names it has. Each file goes through Fix with the policy.

#include <optional>
#include <set>
#include <string>
#include <utility>

#include "repair/file_repair.h"
#include "repair/file_walk.h"

namespace repair {

struct FolderPolicy {
  // A file changed less than this many seconds ago may still be recording: skipped.
  double min_age_seconds = 30;
  bool keep_mtime = false;
  bool dry_run = false;
};

class FolderRepair {
 public:
  FolderRepair(const std::string& folder, const FolderPolicy& policy);

  struct Done {
    std::string path;
    Outcome outcome;
  };
  // The next file, repaired or left alone; a folder that could not be read is an error of its
  // own. Nothing once the walk is over.
  std::optional<Done> Next();

 private:
  FileWalk walk_;
  FixOptions options_;
  std::set<platform::FileId> seen_;  // each file once, by what it is, not by its name
};

}  // namespace repair
