#pragma once
// The text that wavheader has always printed: listings and fix values on standard output, check's
// one line per file, and "wavheader: FILE: MESSAGE" on standard error (behind the fields that a
// correction declined part way changed, or would have).

#include <ostream>
#include <string>
#include <vector>

#include "cli/arguments.h"
#include "cli/result_writer.h"

namespace cli {

class TextWriter : public ResultWriter {
 public:
  // With `headed`, each file's lines come after "==> FILE <==", the blocks apart by a blank line.
  TextWriter(std::ostream& out, std::ostream& err, Command command, bool headed)
      : out_(out), err_(err), command_(command), headed_(headed) {}

  void Write(const std::string& path, const FileResult& result) override;

 private:
  void WriteCheckLine(const std::string& path, const std::vector<std::string>& changes);
  void WriteBlock(const std::string& path, const std::vector<std::string>& lines);

  std::ostream& out_;
  std::ostream& err_;
  Command command_;
  bool headed_;
  bool first_block_ = true;
};

}  // namespace cli
