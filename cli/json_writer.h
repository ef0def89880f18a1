#pragma once
// JSON Lines: one object per file on standard output, errors included, nothing else there.

#include <ostream>

#include "cli/result_writer.h"

namespace cli {

class JsonWriter : public ResultWriter {
 public:
  explicit JsonWriter(std::ostream& out) : out_(out) {}

  void Write(const std::string& path, const FileResult& result) override;

 private:
  std::ostream& out_;
};

// The word for a status in JSON: "ok", "needs repair", "repaired", "would repair", "error".
const char* StatusWord(Status status);

}  // namespace cli
