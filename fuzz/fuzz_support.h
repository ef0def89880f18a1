#pragma once
// Shared by the fuzz targets: an invariant check that aborts (so libFuzzer keeps the input), and
// a scratch file that holds each input while the file-based tools run on it.

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace fuzzing {

using Bytes = std::vector<std::uint8_t>;

[[noreturn]] inline void Fail(const char* what, const char* file, int line) {
  std::fprintf(stderr, "\n*** invariant broken at %s:%d: %s\n", file, line, what);
  std::abort();
}

#define FUZZ_CHECK(condition) \
  ((condition) ? void(0) : ::fuzzing::Fail(#condition, __FILE__, __LINE__))

// One file per process in a private folder; every input overwrites it.
class ScratchFile {
 public:
  ScratchFile() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/wavheader-fuzz-XXXXXX";
    if (!::mkdtemp(pattern.data())) Fail("mkdtemp", __FILE__, __LINE__);
    folder_ = pattern;
    path_ = folder_ + "/input.wav";
  }
  ~ScratchFile() {
    ::unlink(path_.c_str());
    ::rmdir(folder_.c_str());
  }
  const std::string& path() const { return path_; }

  void Write(const std::uint8_t* data, std::size_t size) const {
    std::FILE* out = std::fopen(path_.c_str(), "wb");
    FUZZ_CHECK(out != nullptr);
    FUZZ_CHECK(size == 0 || std::fwrite(data, 1, size, out) == size);
    FUZZ_CHECK(std::fclose(out) == 0);
  }

  Bytes Read() const {
    Bytes bytes;
    std::FILE* in = std::fopen(path_.c_str(), "rb");
    FUZZ_CHECK(in != nullptr);
    std::uint8_t buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
      bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(in);
    return bytes;
  }

 private:
  std::string folder_;
  std::string path_;
};

inline ScratchFile& Scratch() {
  static ScratchFile file;
  return file;
}

}  // namespace fuzzing
