#include "cli/output_stream.h"

#include <unistd.h>

#include <cerrno>

namespace cli {

bool OutputBuffer::Drain() {
  const char* next = pbase();
  const char* const end = pptr();
  while (error_ == 0 && next < end) {
    const ssize_t n = ::write(fd_, next, static_cast<std::size_t>(end - next));
    if (n > 0)
      next += n;
    else if (n < 0 && errno != EINTR)
      error_ = errno;
    else if (n == 0)
      error_ = EIO;
  }
  // After a failure nothing more is written: what is left would come out of order, or not at all.
  setp(buffer_, buffer_ + sizeof buffer_);
  return error_ == 0;
}

OutputBuffer::int_type OutputBuffer::overflow(int_type c) {
  if (!Drain()) return traits_type::eof();
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

int OutputBuffer::sync() { return Drain() ? 0 : -1; }

void ReportOutputError(std::ostream& err, int error_number) {
  if (error_number == EPIPE) return;
  err << "wavheader: standard output: write error\n";
  err.flush();
}

}  // namespace cli
