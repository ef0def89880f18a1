/*
 * library_demo: libwavheader used as the developer of a recorder would use it, from nothing but
 * wavheader.h and the library. The library's tests drive it as a process (library_demo_test.sh),
 * against the build tree, the Debian package and, under Wine, the DLL.
 *
 *   library_demo check FILE...
 *   library_demo fix [--dry-run] [--keep-mtime] FILE...
 *   library_demo folder [--min-age SECONDS] [--keep-mtime] [--dry-run] FOLDER
 *
 * Prints "version X" (wh_version), then one line a file, its fields separated by tabs:
 *
 *   PATH STATUS SKIP before.riff_size before.data_size after.riff_size after.data_size
 *   after.data_offset after.file_size MESSAGE
 *
 * STATUS is one of ok, needs-repair, repaired, refused, error, skipped (wh_status in that
 * order); SKIP one of none, too-recent, open-for-writing, locked (wh_skip in that order); an
 * unknown number is printed as such. Exits 0 when every call returned WH_OK; otherwise says
 * wh_strerror's words on stderr and exits 2. A wrong command line exits 1.
 *
 * On Windows, main's arguments come in the ANSI code page, not UTF-8: names outside ASCII need
 * the wide command line, which a portable C99 program does not have.
 */
#include <inttypes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "wavheader.h"

static const char *status_word(int32_t status) {
  static const char *const words[] = {"ok", "needs-repair", "repaired", "refused", "error", "skipped"};
  static char number[16];
  if (status >= 0 && status < (int32_t)(sizeof words / sizeof words[0])) return words[status];
  sprintf(number, "%ld", (long)status);
  return number;
}

static const char *skip_word(int32_t skip) {
  static const char *const words[] = {"none", "too-recent", "open-for-writing", "locked"};
  static char number[16];
  if (skip >= 0 && skip < (int32_t)(sizeof words / sizeof words[0])) return words[skip];
  sprintf(number, "%ld", (long)skip);
  return number;
}

static void print_result(const char *path, const wh_result *result) {
  printf("%s\t%s\t%s\t%" PRIu64 "\t%" PRIu64 "\t%" PRIu64 "\t%" PRIu64 "\t%" PRIu64 "\t%" PRIu64 "\t%s\n",
         path, status_word(result->status), skip_word(result->skip), result->before.riff_size,
         result->before.data_size, result->after.riff_size, result->after.data_size,
         result->after.data_offset, result->after.file_size, result->message);
}

/* Reports a call that could not run; returns 2, the exit status for it. */
static int call_failed(const char *call, const char *path, int code) {
  fprintf(stderr, "library_demo: %s %s: %s\n", call, path, wh_strerror(code));
  return 2;
}

static int usage(void) {
  fputs("usage: library_demo check FILE...\n"
        "       library_demo fix [--dry-run] [--keep-mtime] FILE...\n"
        "       library_demo folder [--min-age SECONDS] [--keep-mtime] [--dry-run] FOLDER\n",
        stderr);
  return 1;
}

/* The options in front of the operands: sets *flags and *min_age, returns the first operand's
   index, or -1 on an unknown option or a bad number. */
static int parse_options(int argc, char **argv, int first, unsigned *flags, double *min_age) {
  int i = first;
  for (; i < argc && strncmp(argv[i], "--", 2) == 0; ++i) {
    if (strcmp(argv[i], "--dry-run") == 0) {
      *flags |= WH_DRY_RUN;
    } else if (strcmp(argv[i], "--keep-mtime") == 0) {
      *flags |= WH_KEEP_MTIME;
    } else if (strcmp(argv[i], "--min-age") == 0 && min_age && i + 1 < argc) {
      char *end = NULL;
      *min_age = strtod(argv[++i], &end);
      if (end == argv[i] || *end != '\0') return -1;
    } else {
      return -1;
    }
  }
  return i;
}

static int check_files(int count, char **paths) {
  int exit_status = 0;
  int i;
  for (i = 0; i < count; ++i) {
    wh_result result = WH_RESULT_INIT;
    const int code = wh_check(paths[i], &result);
    if (code != WH_OK) exit_status = call_failed("wh_check", paths[i], code);
    else print_result(paths[i], &result);
  }
  return exit_status;
}

static int fix_files(int count, char **paths, unsigned flags) {
  int exit_status = 0;
  int i;
  for (i = 0; i < count; ++i) {
    wh_result result = WH_RESULT_INIT;
    const int code = wh_fix(paths[i], flags, &result);
    if (code != WH_OK) exit_status = call_failed("wh_fix", paths[i], code);
    else print_result(paths[i], &result);
  }
  return exit_status;
}

static int repair_folder(const char *folder, unsigned flags, double min_age) {
  wh_policy policy;
  wh_folder *walk = NULL;
  int code;
  wh_policy_init(&policy);
  policy.flags = flags;
  if (min_age >= 0) policy.min_age_seconds = min_age;
  code = wh_folder_open(folder, &policy, &walk);
  if (code != WH_OK) return call_failed("wh_folder_open", folder, code);
  for (;;) {
    wh_result result = WH_RESULT_INIT;
    const char *path = NULL;
    code = wh_folder_next(walk, &result, &path);
    if (code != 1) break;
    print_result(path, &result);
  }
  wh_folder_close(walk);
  return code == 0 ? 0 : call_failed("wh_folder_next", folder, code);
}

int main(int argc, char **argv) {
  unsigned flags = 0;
  double min_age = -1; /* the policy's default unless given */
  int first;
  if (argc < 3) return usage();
  printf("version %s\n", wh_version());
  if (strcmp(argv[1], "check") == 0) return check_files(argc - 2, argv + 2);
  if (strcmp(argv[1], "fix") == 0) {
    first = parse_options(argc, argv, 2, &flags, NULL);
    if (first < 0 || first >= argc) return usage();
    return fix_files(argc - first, argv + first, flags);
  }
  if (strcmp(argv[1], "folder") == 0) {
    first = parse_options(argc, argv, 2, &flags, &min_age);
    if (first < 0 || first != argc - 1) return usage();
    return repair_folder(argv[first], flags, min_age);
  }
  return usage();
}
