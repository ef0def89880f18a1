#include "platform/program.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <streambuf>

#include "platform/wide_text.h"

namespace platform {
namespace {

HANDLE HandleOf(StandardStream stream) {
  return ::GetStdHandle(stream == StandardStream::kOutput ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

// A console takes text, not bytes: UTF-8 goes to it as UTF-16, whatever its code page. A
// character cut in two by a buffer's end waits for its other bytes.
class ConsoleText {
 public:
  ErrorCode Write(HANDLE console, const char* data, std::size_t size) {
    std::lock_guard lock(mutex_);
    pending_.append(data, size);
    const std::size_t whole = pending_.size() - win32::IncompleteTail(pending_);
    const std::wstring text = win32::Widen(std::string_view(pending_).substr(0, whole));
    pending_.erase(0, whole);
    for (std::size_t done = 0; done < text.size();) {
      DWORD written = 0;
      const auto chunk = static_cast<DWORD>(std::min<std::size_t>(text.size() - done, 16384));
      if (!::WriteConsoleW(console, text.data() + done, chunk, &written, nullptr))
        return static_cast<ErrorCode>(::GetLastError());
      if (written == 0) return ERROR_WRITE_FAULT;
      done += written;
    }
    return 0;
  }

 private:
  std::mutex mutex_;
  std::string pending_;
};

ConsoleText& ConsoleOf(StandardStream stream) {
  static ConsoleText output, error;
  return stream == StandardStream::kOutput ? output : error;
}

// std::cerr through WriteStandard: the C run time's stream would turn "\n" into "\r\n" and show
// UTF-8 in the console's code page.
class ErrorStreamBuffer final : public std::streambuf {
 public:
  ErrorStreamBuffer() { setp(buffer_, buffer_ + sizeof buffer_); }

 protected:
  int_type overflow(int_type c) override {
    Drain();
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
  }
  int sync() override { return Drain() ? 0 : -1; }

 private:
  bool Drain() {
    const ErrorCode error = WriteStandard(StandardStream::kError, pbase(), static_cast<std::size_t>(pptr() - pbase()));
    setp(buffer_, buffer_ + sizeof buffer_);
    return error == 0;
  }
  char buffer_[1024];
};

}  // namespace

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  int count = 0;
  LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (!wide) return {argv, argv + argc};
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(win32::Narrow(wide[i]));
  ::LocalFree(wide);
  return arguments;
}

void PrepareStandardStreams() {
  ::_setmode(::_fileno(stdout), _O_BINARY);
  ::_setmode(::_fileno(stderr), _O_BINARY);
  // Never freed: std::cerr is flushed once more after main returns.
  static auto* error_buffer = new ErrorStreamBuffer;
  std::cerr.rdbuf(error_buffer);
}

ErrorCode WriteStandard(StandardStream stream, const char* data, std::size_t size) {
  const HANDLE handle = HandleOf(stream);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return ERROR_INVALID_HANDLE;
  DWORD mode = 0;
  if (::GetConsoleMode(handle, &mode)) return ConsoleOf(stream).Write(handle, data, size);
  while (size > 0) {
    DWORD written = 0;
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(size, std::size_t{1} << 30));
    if (!::WriteFile(handle, data, chunk, &written, nullptr)) return static_cast<ErrorCode>(::GetLastError());
    if (written == 0) return ERROR_WRITE_FAULT;
    data += written;
    size -= written;
  }
  return 0;
}

// Windows limits open handles only by memory, far past what a run holds.
std::size_t OpenFileLimit(std::size_t) { return SIZE_MAX; }

}  // namespace platform
