/* floor: the least that any in-place repair of a wave file's two size fields has to do, as the
 * yardstick for `wavheader fix`. For each file named on the command line, in one process:
 * open it, read the RIFF header, walk the chunk headers to the data chunk; keep its size when
 * whole chunks fill the file behind it, else walk on behind it for a LIST chunk of type INFO
 * (or, when the data size leads into the audio, take one that ends the file from its last
 * block); write the RIFF size and the data size, close. At the end one sync of the file system,
 * so the repairs are on the disk. Nothing else: no checks beyond what the walk needs, no output.
 * Exit status 1 when a file could not be repaired.
 *
 *   floor FILE...
 */
#define _FILE_OFFSET_BITS 64
#define _GNU_SOURCE

#include <fcntl.h>
#include <stdint.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

enum { kTailBlock = 4096 };

static uint32_t le32(const unsigned char *p) {
  return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

static void put_le32(unsigned char *p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = (unsigned char)(v >> (8 * i));
}

static int printable(const unsigned char *id) {
  for (int i = 0; i < 4; ++i)
    if (id[i] < 0x20 || id[i] > 0x7E) return 0;
  return 1;
}

static uint64_t chunk_end(uint64_t data, uint32_t size) { return data + size + (size & 1); }

/* Whole chunks with printable identifiers from `at` to the end of the file. */
static int chunks_fill_to_end(int fd, uint64_t at, uint64_t file_size) {
  unsigned char h[8];
  for (int n = 0; n < 1024 && at + 8 <= file_size; ++n) {
    if (pread(fd, h, 8, (off_t)at) != 8 || !printable(h)) return 0;
    const uint64_t data_end = at + 8 + le32(h + 4);
    if (data_end == file_size || chunk_end(at + 8, le32(h + 4)) == file_size) return 1;
    at = chunk_end(at + 8, le32(h + 4));
  }
  return 0;
}

/* Where the INFO list behind the data chunk starts, or 0. */
static uint64_t info_list(int fd, uint64_t file_size, uint64_t data, uint32_t data_size) {
  unsigned char h[12];
  for (uint64_t at = chunk_end(data, data_size); at + 12 <= file_size;) {
    if (pread(fd, h, 12, (off_t)at) != 12 || !printable(h)) break;
    if (!memcmp(h, "LIST", 4) && !memcmp(h + 8, "INFO", 4)) return at;
    at = chunk_end(at + 8, le32(h + 4));
  }
  unsigned char tail[kTailBlock];
  const uint64_t n = file_size - data < kTailBlock ? file_size - data : kTailBlock;
  if (n < 12 || pread(fd, tail, n, (off_t)(file_size - n)) != (ssize_t)n) return 0;
  for (uint64_t at = n - 12 + 1; at-- > 0;) {
    if (memcmp(tail + at, "LIST", 4) || memcmp(tail + at + 8, "INFO", 4)) continue;
    const uint32_t size = le32(tail + at + 4);
    if (at + 8 + size == n || at + 9 + size == n) return file_size - n + at;
  }
  return 0;
}

static int repair(const char *path) {
  const int fd = open(path, O_RDWR | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  unsigned char h[12];
  int ok = fstat(fd, &st) == 0 && pread(fd, h, 12, 0) == 12 && !memcmp(h, "RIFF", 4) &&
           !memcmp(h + 8, "WAVE", 4);
  const uint64_t file_size = ok ? (uint64_t)st.st_size : 0;

  uint64_t data = 0;
  uint32_t data_size = 0;
  for (uint64_t at = 12; ok && at + 8 <= file_size;) {
    if (pread(fd, h, 8, (off_t)at) != 8) break;
    if (!memcmp(h, "data", 4)) {
      data = at + 8;
      data_size = le32(h + 4);
      break;
    }
    at = chunk_end(at + 8, le32(h + 4));
  }
  ok = ok && data != 0;
  if (ok) {
    const uint64_t stated_end = chunk_end(data, data_size);
    uint64_t data_end = file_size;
    if (stated_end < file_size && chunks_fill_to_end(fd, stated_end, file_size)) {
      data_end = stated_end;
    } else {
      const uint64_t info = info_list(fd, file_size, data, data_size);
      if (info) data_end = info;
    }
    unsigned char field[4];
    put_le32(field, (uint32_t)(file_size - 8));
    ok = pwrite(fd, field, 4, 4) == 4;
    put_le32(field, (uint32_t)(data_end - data));
    ok = ok && pwrite(fd, field, 4, (off_t)(data - 4)) == 4;
  }
  return close(fd) == 0 && ok ? 0 : -1;
}

int main(int argc, char **argv) {
  int status = 0;
  for (int i = 1; i < argc; ++i)
    if (repair(argv[i]) != 0) status = 1;
  /* The benchmark's files share one file system. */
  const int fd = argc > 1 ? open(argv[1], O_RDONLY | O_CLOEXEC) : -1;
  if (fd >= 0 && syncfs(fd) != 0) status = 1;
  if (fd >= 0) close(fd);
  return status;
}
