#include "cli/progress_line.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace cli {
namespace {

constexpr auto kRedrawEvery = std::chrono::milliseconds(100);

// One column less than the terminal is wide: a line that fills the last column wraps on some
// terminals, and a carriage return then no longer reaches its start.
std::size_t UsableWidth(int fd) {
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col < 2) return 79;
  return size.ws_col - 1u;
}

}  // namespace

bool IsTerminal(int fd) { return ::isatty(fd) == 1; }

bool ProgressLine::Due() const {
  return !drawn_once_ || std::chrono::steady_clock::now() - last_draw_ >= kRedrawEvery;
}

// Spaces over what the last text left, rather than an escape sequence: any terminal clears so.
void ProgressLine::Draw(std::string text) {
  text.resize(std::min(text.size(), UsableWidth(fd_)));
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
