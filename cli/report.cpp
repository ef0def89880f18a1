#include "cli/report.h"

#include <algorithm>

namespace cli {

void Report::Add(const std::string& path, const FileResult& result) {
  if (!result.error.empty()) {
    // Whatever the earlier files printed comes first, also when both streams share a terminal.
    out_.flush();
    err_ << "wavheader: " << path << ": " << result.error << '\n';
    status_ = kExitError;
    return;
  }
  if (headed_) {
    if (!first_block_) out_ << '\n';
    out_ << "==> " << path << " <==\n";
    first_block_ = false;
  }
  for (const std::string& line : result.lines) out_ << line << '\n';
  if (result.needs_repair) status_ = std::max(status_, kExitNeedsRepair);
}

}  // namespace cli
