/* Loaded with LD_PRELOAD into wavheader: logs every sync call to $SYNC_LOG, one line each
 * ("syncfs", "fdatasync", "fsync", "sync"), and with SYNC_FAIL set makes syncfs and fdatasync
 * fail the way a disk that lost writes does (EIO). */
#define _GNU_SOURCE
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <unistd.h>

static void note(const char *call) {
  const char *log = getenv("SYNC_LOG");
  FILE *out = log ? fopen(log, "a") : NULL;
  if (!out) return;
  fprintf(out, "%s\n", call);
  fclose(out);
}

static int failing(void) { return getenv("SYNC_FAIL") != NULL; }
static int eio(void) {
  errno = EIO;
  return -1;
}

int syncfs(int fd) {
  note("syncfs");
  return failing() ? eio() : (int)syscall(SYS_syncfs, fd);
}
int fdatasync(int fd) {
  note("fdatasync");
  return failing() ? eio() : (int)syscall(SYS_fdatasync, fd);
}
int fsync(int fd) {
  note("fsync");
  return failing() ? eio() : (int)syscall(SYS_fsync, fd);
}
void sync(void) {
  note("sync");
  syscall(SYS_sync);
}
