#include "platform/program.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <climits>
#include <cstdint>

namespace platform {

std::vector<std::string> ProgramArguments(int argc, char** argv) { return {argv, argv + argc}; }

// A reader that goes away must not kill a run between the two size fields of a file: the
// failed write says so instead, and the run ends with its repairs whole and synced.
void PrepareStandardStreams() { std::signal(SIGPIPE, SIG_IGN); }

ErrorCode WriteStandard(StandardStream stream, const char* data, std::size_t size) {
  const int fd = stream == StandardStream::kOutput ? STDOUT_FILENO : STDERR_FILENO;
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n > 0) {
      data += n;
      size -= static_cast<std::size_t>(n);
    } else if (n == 0) {
      return EIO;
    } else if (errno != EINTR) {
      return errno;
    }
  }
  return 0;
}

std::size_t OpenFileLimit(std::size_t wanted) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return SIZE_MAX;
  const auto wanted_files = static_cast<rlim_t>(wanted);
  if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < wanted_files) {
    rlimit raised = limit;
    raised.rlim_cur = limit.rlim_max == RLIM_INFINITY ? wanted_files : std::min(wanted_files, limit.rlim_max);
    if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
  }
  if (limit.rlim_cur == RLIM_INFINITY) return SIZE_MAX;
  return static_cast<std::size_t>(limit.rlim_cur);
}

namespace {

// How many descriptors below `limit` are free, counted up to `wanted`: past that the count stops,
// so a high limit costs no more to ask than a low one. A descriptor at or above the limit (one
// the parent left open before the limit was lowered) takes none of its room.
std::size_t FreeDescriptors(rlim_t limit, std::size_t wanted) {
  std::size_t room = 0;
  for (rlim_t fd = 0; fd < limit && fd <= INT_MAX && room < wanted; ++fd) {
    if (::fcntl(static_cast<int>(fd), F_GETFD) == -1 && errno == EBADF) ++room;
  }
  return room;
}

}  // namespace

std::size_t OpenFileRoom(std::size_t wanted) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return wanted;
  const std::size_t room = FreeDescriptors(limit.rlim_cur, wanted);
  if (room >= wanted) return wanted;
  const std::size_t raised = OpenFileLimit(static_cast<std::size_t>(limit.rlim_cur) + (wanted - room));
  if (raised == SIZE_MAX) return wanted;
  // Counted again: a descriptor the parent left open may sit in the room the raise added.
  return raised > limit.rlim_cur ? FreeDescriptors(static_cast<rlim_t>(raised), wanted) : room;
}

}  // namespace platform
