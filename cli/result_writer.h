#pragma once
// Puts each file's result on the output streams, as text or as JSON Lines.

#include <string>

#include "cli/file_result.h"

namespace cli {

class ResultWriter {
 public:
  virtual ~ResultWriter() = default;
  virtual void Write(const std::string& path, const FileResult& result) = 0;
};

}  // namespace cli
