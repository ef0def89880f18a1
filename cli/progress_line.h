#pragma once
// One line on a terminal, rewritten in place as a long run goes on and erased when it ends, so
// the terminal keeps only what the run printed. Rewritten at most ten times a second: a
// terminal that redraws for every file slows the run it reports on.

#include <chrono>
#include <ostream>
#include <string>

#include "platform/program.h"

namespace cli {

class ProgressLine {
 public:
  // `err` writes to the terminal `stream` goes to; a disabled line never writes.
  ProgressLine(std::ostream& err, platform::StandardStream stream, bool enabled)
      : err_(err), stream_(stream), enabled_(enabled) {}
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;
  ~ProgressLine() { Erase(); }

  bool Enabled() const { return enabled_; }
  // Shows `text` unless the line was drawn less than a tenth of a second ago.
  template <typename MakeText>
  void Update(MakeText make_text) {
    if (!enabled_ || !Due()) return;
    Draw(make_text());
  }
  // Takes the line off the screen before other output; the next update draws it again.
  void Erase();

 private:
  bool Due() const;
  void Draw(std::string text);

  std::ostream& err_;
  platform::StandardStream stream_;
  bool enabled_;
  std::size_t shown_ = 0;  // characters on the screen now
  std::chrono::steady_clock::time_point last_draw_{};
  bool drawn_once_ = false;
};

}  // namespace cli
