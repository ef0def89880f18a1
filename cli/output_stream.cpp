#include "cli/output_stream.h"

namespace cli {

bool OutputBuffer::Drain() {
  if (error_ == 0 && pptr() > pbase())
    error_ = platform::WriteStandard(stream_, pbase(), static_cast<std::size_t>(pptr() - pbase()));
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

void ReportOutputError(std::ostream& err, platform::ErrorCode error) {
  if (platform::IsReaderGone(error)) return;
  err << "wavheader: standard output: write error\n";
  err.flush();
}

}  // namespace cli
