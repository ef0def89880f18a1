/* Loaded with LD_PRELOAD into wavheader-gui: a sync of the file $SLOW_SYNC_FILE names takes
 * $SLOW_SYNC_SECONDS longer, as on a slow USB stick or a network share. Every fdatasync is
 * noted in $SLOW_SYNC_LOG: "start PATH" as it begins (PATH: the file the descriptor is open on)
 * and "end PATH" as it returns. */
#define _GNU_SOURCE
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

static void note(const char *what, const char *path) {
  const char *log = getenv("SLOW_SYNC_LOG");
  FILE *out = log ? fopen(log, "a") : NULL;
  if (!out) return;
  fprintf(out, "%s %s\n", what, path);
  fclose(out);
}

int fdatasync(int fd) {
  char link[64];
  char path[PATH_MAX + 1];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t length = readlink(link, path, PATH_MAX);
  path[length < 0 ? 0 : length] = '\0';
  note("start", path);
  const char *slow = getenv("SLOW_SYNC_FILE");
  const char *seconds = getenv("SLOW_SYNC_SECONDS");
  if (slow && seconds && strcmp(slow, path) == 0) {
    const double wait = atof(seconds);
    struct timespec left = {(time_t)wait, (long)((wait - (time_t)wait) * 1e9)};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
  }
  const int result = (int)syscall(SYS_fdatasync, fd);
  const int saved = errno;
  note("end", path);
  errno = saved;
  return result;
}
