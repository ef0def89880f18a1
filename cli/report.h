#pragma once
// Puts each file's result on the two output streams and keeps the exit status.

#include <ostream>
#include <string>

#include "cli/commands.h"

namespace cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitNeedsRepair = 1;
inline constexpr int kExitError = 2;

class Report {
 public:
  // With `headed`, each file's lines come after "==> FILE <==", the blocks apart by a blank line.
  Report(std::ostream& out, std::ostream& err, bool headed) : out_(out), err_(err), headed_(headed) {}

  void Add(const std::string& path, const FileResult& result);

  // 2 after any error, else 1 after any file that needs repair, else 0.
  int ExitStatus() const { return status_; }

 private:
  std::ostream& out_;
  std::ostream& err_;
  bool headed_;
  bool first_block_ = true;
  int status_ = kExitOk;
};

}  // namespace cli
