#pragma once
// A scratch folder for a benchmark's recordings, under $WAVHEADER_BENCH_DIR (bench/run.sh sets
// it) or the system's temporary folder; removed with what it holds at the end of the run.

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace bench {

class ScratchFolder {
 public:
  // `prefix` names the folder, so that a run's leftovers tell which benchmark made them.
  explicit ScratchFolder(const std::string& prefix) {
    const char* parent = std::getenv("WAVHEADER_BENCH_DIR");
    std::string pattern = (parent && *parent ? std::filesystem::path(parent)
                                             : std::filesystem::temp_directory_path()) /
                          (prefix + "-XXXXXX");
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed in " + pattern);
    path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace bench
