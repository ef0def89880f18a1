#include "cli/progress_line.h"

#include "platform/terminal.h"

namespace cli {
namespace {

constexpr auto kRedrawEvery = std::chrono::milliseconds(100);

// One column less than the terminal is wide: a line that fills the last column wraps on some
// terminals, and a carriage return then no longer reaches its start.
std::size_t UsableWidth(platform::StandardStream stream) {
  const std::size_t width = platform::TerminalWidth(stream);
  return width < 2 ? 79 : width - 1;
}

}  // namespace

bool ProgressLine::Due() const {
  return !drawn_once_ || std::chrono::steady_clock::now() - last_draw_ >= kRedrawEvery;
}

// Spaces over what the last text left, rather than an escape sequence: any terminal clears so.
void ProgressLine::Draw(std::string text) {
  text.resize(std::min(text.size(), UsableWidth(stream_)));
  const std::size_t width = text.size();
  if (width < shown_) text.append(shown_ - width, ' ');
  err_ << '\r' << text << std::flush;
  shown_ = width;
  last_draw_ = std::chrono::steady_clock::now();
  drawn_once_ = true;
}

void ProgressLine::Erase() {
  if (shown_ == 0) return;
  err_ << '\r' << std::string(shown_, ' ') << '\r' << std::flush;
  shown_ = 0;
}

}  // namespace cli
