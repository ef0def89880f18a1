#pragma once
// Standard output as a stream that remembers why a write failed. A reader that went away (a
// closed pipe, as in `wavheader fix -r tree | head`) ends a run quietly, the way other tools
// end; a full disk or a device error is worth a message. Either way the run stops starting
// files, and finishes the ones under way.

#include <ostream>
#include <streambuf>

#include "platform/program.h"

namespace cli {

class OutputBuffer final : public std::streambuf {
 public:
  explicit OutputBuffer(platform::StandardStream stream) : stream_(stream) {
    setp(buffer_, buffer_ + sizeof buffer_);
  }
  OutputBuffer(const OutputBuffer&) = delete;
  OutputBuffer& operator=(const OutputBuffer&) = delete;
  ~OutputBuffer() override { sync(); }

  // The system's code for the first write that failed; 0 while every write went through.
  platform::ErrorCode Error() const { return error_; }

 protected:
  int_type overflow(int_type c) override;
  int sync() override;

 private:
  bool Drain();

  platform::StandardStream stream_;
  platform::ErrorCode error_ = 0;
  char buffer_[8192];
};

// The line a failed standard output is worth on `err`: none for a reader that went away
// (a closed pipe), "wavheader: standard output: write error" for anything else.
void ReportOutputError(std::ostream& err, platform::ErrorCode error);

}  // namespace cli
