/* Loaded with LD_PRELOAD into wavheader (or a test of its parts):
 * - logs every sync call to $SYNC_LOG, one line each, with the file the descriptor is open on:
 *   "syncfs DEV:INODE", "fdatasync DEV:INODE", "fsync DEV:INODE", or "sync";
 * - with SYNC_FAIL set, makes syncfs and fdatasync fail the way a disk that lost writes does
 *   (EIO);
 * - with GROW_FILE set, appends a byte to that file each time the program asks a descriptor
 *   open on it for its size (fstat), as a recorder still writing would. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

static void note(const char *call, int fd) {
  const char *log = getenv("SYNC_LOG");
  FILE *out = log ? fopen(log, "a") : NULL;
  if (!out) return;
  struct stat info;
  if (fd < 0)
    fprintf(out, "%s\n", call);
  else if (fstatat(fd, "", &info, AT_EMPTY_PATH) == 0)
    fprintf(out, "%s %lu:%lu\n", call, (unsigned long)info.st_dev, (unsigned long)info.st_ino);
  else
    fprintf(out, "%s ?\n", call);
  fclose(out);
}

static int failing(void) { return getenv("SYNC_FAIL") != NULL; }
static int eio(void) {
  errno = EIO;
  return -1;
}

int syncfs(int fd) {
  note("syncfs", fd);
  return failing() ? eio() : (int)syscall(SYS_syncfs, fd);
}
int fdatasync(int fd) {
  note("fdatasync", fd);
  return failing() ? eio() : (int)syscall(SYS_fdatasync, fd);
}
int fsync(int fd) {
  note("fsync", fd);
  return failing() ? eio() : (int)syscall(SYS_fsync, fd);
}
void sync(void) {
  note("sync", -1);
  syscall(SYS_sync);
}

int fstat(int fd, struct stat *info) {
  const char *grow = getenv("GROW_FILE");
  struct stat own, target;
  if (grow && fstatat(fd, "", &own, AT_EMPTY_PATH) == 0 && stat(grow, &target) == 0 &&
      own.st_dev == target.st_dev && own.st_ino == target.st_ino) {
    const int out = open(grow, O_WRONLY | O_APPEND | O_CLOEXEC);
    if (out >= 0) {
      if (write(out, "", 1) != 1) errno = 0;
      close(out);
    }
  }
  return fstatat(fd, "", info, AT_EMPTY_PATH);
}
