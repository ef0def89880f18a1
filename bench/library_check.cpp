// One check of every recording in a folder through libwavheader's C interface (the loop of
// bench/check_loop.c), and the same straight through the core: what the library adds to the
// core's work on each call.
//
//   library_check DIR PASSES
//
// Lists DIR's .wav files in byte order, checks each once unmeasured both ways (the files in the
// page cache), then PASSES passes each way, the ways in turn so that a busy moment of the
// machine weighs on both. Prints one line:
//   LIBRARY_US CORE_US RATIO OK NEEDS_REPAIR OTHER
// the median pass each way in microseconds, the median of the passes' ratios (library / core),
// and the statuses found. Exits 1 when the two ways disagree on a status.

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/check_loop.h"
#include "repair/file_repair.h"

namespace {

using Tally = std::array<long, 3>;  // ok, needs repair, anything else
using Paths = std::vector<std::string>;

Tally ThroughLibrary(const Paths& paths) {
  std::vector<const char*> names;
  names.reserve(paths.size());
  for (const std::string& path : paths) names.push_back(path.c_str());
  Tally tally{};
  check_loop(names.data(), names.size(), tally.data());
  return tally;
}

Tally ThroughCore(const Paths& paths) {
  Tally tally{};
  for (const std::string& path : paths) {
    const repair::Status status = repair::Check(path).status;
    ++tally[status == repair::Status::kOk ? 0 : status == repair::Status::kNeedsRepair ? 1 : 2];
  }
  return tally;
}

Paths Recordings(const std::filesystem::path& folder) {
  Paths paths;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().extension() == ".wav") paths.push_back(entry.path().string());
  std::sort(paths.begin(), paths.end());
  return paths;
}

// One pass: its wall time in microseconds, and what it found in `tally`.
long long Microseconds(Tally (*check)(const Paths&), const Paths& paths, Tally& tally) {
  const auto start = std::chrono::steady_clock::now();
  tally = check(paths);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  return std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count();
}

// The lower median, as Python's statistics.median_low takes it in bench/library_check.py.
template <typename T>
T LowerMedian(std::vector<T> values) {
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>((values.size() - 1) / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: library_check DIR PASSES\n", stderr);
    return 2;
  }
  const Paths paths = Recordings(argv[1]);
  const int passes = std::max(1, std::atoi(argv[2]));

  Tally library = ThroughLibrary(paths), core = ThroughCore(paths);
  std::vector<long long> library_us, core_us;
  std::vector<double> ratios;
  for (int pass = 0; pass < passes; ++pass) {
    if (pass % 2 == 0) {
      library_us.push_back(Microseconds(ThroughLibrary, paths, library));
      core_us.push_back(Microseconds(ThroughCore, paths, core));
    } else {
      core_us.push_back(Microseconds(ThroughCore, paths, core));
      library_us.push_back(Microseconds(ThroughLibrary, paths, library));
    }
    ratios.push_back(static_cast<double>(library_us.back()) / static_cast<double>(core_us.back()));
  }
  if (library != core) {
    std::fprintf(stderr, "library_check: the library found %ld, %ld, %ld; the core %ld, %ld, %ld\n", library[0],
                 library[1], library[2], core[0], core[1], core[2]);
    return 1;
  }
  std::printf("%lld %lld %.4f %ld %ld %ld\n", LowerMedian(library_us), LowerMedian(core_us), LowerMedian(ratios),
              library[0], library[1], library[2]);
  return 0;
}
