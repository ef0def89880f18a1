#pragma once
// The text that wavheader has always printed: listings and fix values on standard output, check's
// one line per file, and "wavheader: FILE: MESSAGE" on standard error.

#include <ostream>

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
  void WriteCheckLine(const std::string& path, const SizeReport& sizes);
  void WriteBlock(const std::string& path, const FileResult& result);

  std::ostream& out_;
  std::ostream& err_;
  Command command_;
  bool headed_;
  bool first_block_ = true;
};

}  // namespace cli
