// Another repairer, for the library's tests: holds a file's advisory lock the way a repair does
// (platform::File::TryLock, on a handle opened for reading) until told to let go:
//
//   hold_lock FILE RELEASE
//
// prints "held" once the lock is taken, then waits until the file RELEASE exists (a minute at
// most).
#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/file.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: hold_lock FILE RELEASE\n", stderr);
    return 2;
  }
  platform::File file;
  if (const platform::ErrorCode error = platform::File::Open(argv[1], platform::File::Access::kRead, file)) {
    std::fprintf(stderr, "hold_lock: cannot open: error %ld\n", static_cast<long>(error));
    return 1;
  }
  if (const platform::ErrorCode error = file.TryLock()) {
    std::fprintf(stderr, "hold_lock: cannot lock: error %ld\n", static_cast<long>(error));
    return 1;
  }
  std::puts("held");
  std::fflush(stdout);
  platform::FileInfo info;
  for (int waited = 0; waited < 60000 && platform::PathInfo(argv[2], info) != 0; waited += 20)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return 0;
}
