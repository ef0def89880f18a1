#pragma once
// Counts the files of a run by what became of them: for the exit status, the progress line and
// the summary, in the subcommand's words ("20,000 files: 19,962 ok, 37 need repair, 1 error").

#include <cstdint>
#include <string>

#include "cli/arguments.h"
#include "cli/file_result.h"

namespace cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitNeedsRepair = 1;
inline constexpr int kExitError = 2;

class Tally {
 public:
  explicit Tally(const Invocation& invocation);

  void Add(Status status);
  // An error after the file's own result (its repair could not be synced): no file of its own.
  void AddLateError() { ++errors_; }

  std::uint64_t Files() const { return files_; }
  // 2 after any error, else 1 after any file that needs repair, else 0.
  int ExitStatus() const;

  // "3 files: 1 ok, 2 need repair, 0 errors"
  std::string Summary() const;
  // "2,140 / 20,000 files: 2,102 ok, 37 need repair, 1 error"
  std::string Progress(std::uint64_t total) const;

 private:
  std::string Counts() const;

  bool listing_;             // header and format: files are listed or fail
  const char* changed_one_;  // the word for one file whose size fields differ
  const char* changed_many_;
  std::uint64_t files_ = 0;
  std::uint64_t good_ = 0;  // listed, or ok
  std::uint64_t changed_ = 0;
  std::uint64_t skipped_ = 0;  // left alone by fix's --min-age
  std::uint64_t errors_ = 0;
  bool needs_repair_ = false;
};

// 20000 as "20,000".
std::string GroupDigits(std::uint64_t number);

}  // namespace cli
