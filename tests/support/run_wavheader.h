#pragma once
// Runs wavheader as a process in a folder, with no input, and collects its exit status and both
// output streams: to files, or standard error on a pseudo-terminal as a person would see it.

#include <fcntl.h>
#include <pty.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace fixtures {

struct Outcome {
  int status = -1;  // -1: ended by a signal
  std::string out;
  std::string err;
};

struct RunOptions {
  // Standard error on a pseudo-terminal instead of a file.
  bool err_on_terminal = false;
  // Tests may run as root, who reads any folder; without these rights the program meets an
  // unreadable folder as any user would.
  bool without_root_file_rights = false;
};

namespace run_detail {

inline std::string ReadText(const std::filesystem::path& path) {
  const std::vector<std::uint8_t> bytes = ReadFile(path.string());
  return {bytes.begin(), bytes.end()};
}

// In the child: only async-signal-safe calls until exec.
[[noreturn]] inline void StartChild(const char* folder, char* const* argv, int out_fd, int err_fd,
                                    bool drop_rights) {
  const int null_fd = ::open("/dev/null", O_RDONLY);
  ::dup2(null_fd, 0);
  ::dup2(out_fd, 1);
  ::dup2(err_fd, 2);
  if (drop_rights) {
    // Dropped from the bounding set, the rights are gone for the program exec'd next, root or not.
    ::prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0);
    ::prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0);
  }
  if (::chdir(folder) != 0) ::_exit(127);
  ::execv(WAVHEADER_BINARY, argv);
  ::_exit(127);
}

inline int WaitFor(pid_t pid) {
  int wait_status = 0;
  while (::waitpid(pid, &wait_status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
}

// Everything the terminal shows until the last writer closes it.
inline std::string ReadTerminal(int master_fd) {
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(master_fd, buffer, sizeof buffer);
    if (n > 0) {
      text.append(buffer, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return text;  // EIO: no writer left
    }
  }
}

}  // namespace run_detail

inline Outcome RunWavheader(const std::filesystem::path& folder, const std::vector<std::string>& args,
                            const RunOptions& options = {}) {
  const TempDir streams;
  const std::string out_path = (streams.path() / "out").string();
  const std::string err_path = (streams.path() / "err").string();
  const int out_fd = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  int err_fd = -1, master_fd = -1;
  if (options.err_on_terminal) {
    termios raw{};
    ::cfmakeraw(&raw);  // the bytes as written: no "\r\n" for "\n"
    winsize size{24, 100, 0, 0};
    if (::openpty(&master_fd, &err_fd, nullptr, &raw, &size) != 0) throw std::runtime_error("openpty failed");
  } else {
    err_fd = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  }
  std::vector<char*> argv{const_cast<char*>(WAVHEADER_BINARY)};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0)
    run_detail::StartChild(folder.c_str(), argv.data(), out_fd, err_fd, options.without_root_file_rights);
  ::close(out_fd);
  ::close(err_fd);

  Outcome outcome;
  if (options.err_on_terminal) {
    outcome.err = run_detail::ReadTerminal(master_fd);
    ::close(master_fd);
  }
  outcome.status = run_detail::WaitFor(pid);
  outcome.out = run_detail::ReadText(out_path);
  if (!options.err_on_terminal) outcome.err = run_detail::ReadText(err_path);
  return outcome;
}

}  // namespace fixtures
