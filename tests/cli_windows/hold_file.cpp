// Holds a file open without sharing it, as a program recording into it may, until told to let
// go:
//
//   hold_file FILE RELEASE
//
// prints "held" once FILE is open, then waits until the file RELEASE exists (a minute at most).
// Meanwhile no other program may open FILE for reading or writing (ERROR_SHARING_VIOLATION).

#include <windows.h>
#include <shellapi.h>

#include <cstdio>

int main() {
  int count = 0;
  LPWSTR* arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (!arguments || count != 3) {
    std::fputs("usage: hold_file FILE RELEASE\n", stderr);
    return 2;
  }
  const HANDLE file = ::CreateFileW(arguments[1], GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "hold_file: cannot open: error %lu\n", ::GetLastError());
    return 1;
  }
  std::puts("held");
  std::fflush(stdout);
  for (int waited = 0; waited < 60000; waited += 20) {
    if (::GetFileAttributesW(arguments[2]) != INVALID_FILE_ATTRIBUTES) break;
    ::Sleep(20);
  }
  ::CloseHandle(file);
  return 0;
}
