/*
 * wavheader.h: check and repair the size fields of wave recordings (RIFF/WAVE, RF64, BW64)
 * whose writer was cut off before it patched them. Version 1 of the C interface of libwavheader.
 *
 * What a repair does: the RIFF size at byte 4 becomes the file's size less 8, and the data
 * chunk's size the length of the audio that follows it (up to the chunks behind it, a trailing
 * INFO list, or the end of the file). The audio is never read or written; an RF64 or BW64 file
 * gets the same sizes in its ds64 chunk, and a RIFF file past 4 GiB that has a JUNK chunk to
 * make room becomes RF64 in place.
 *
 * The contract, for every call:
 *  - Paths are UTF-8 (on POSIX, any bytes), NUL-terminated. Every string handed back is UTF-8.
 *  - The library allocates nothing that the caller must free, except a folder walk (freed by
 *    wh_folder_close). Results live in structs the caller owns.
 *  - A call returns WH_OK (0) when it ran, whatever it found in the file: the file's own
 *    outcome (repaired, refused, an I/O error...) is in the result. A negative WH_E_* code means
 *    the call could not run at all, and then the result is not filled in. No error is hidden:
 *    each result carries its status and its words.
 *  - Every call may be made from several threads at once on different files. A walk
 *    (wh_folder) is used by one thread at a time.
 *  - No call keeps a file open after it returns, except the walk's folders while it lasts.
 *  - No C++ exception, and no call to exit or abort, leaves the library.
 */
#ifndef WAVHEADER_H
#define WAVHEADER_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32) && !defined(WH_STATIC)
#  if defined(WH_BUILDING_LIBRARY)
#    define WH_API __declspec(dllexport)
#  else
#    define WH_API __declspec(dllimport)
#  endif
#elif defined(__GNUC__)
#  define WH_API __attribute__((visibility("default")))
#else
#  define WH_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The library's version, such as "1.0.0". A static string. */
WH_API const char *wh_version(void);

/* The return codes of the calls: WH_OK, or why a call could not run. */
enum {
  WH_OK = 0,
  WH_E_INVALID = -1,    /* a null pointer, an unknown flag, or a struct whose struct_size is
                           smaller than version 1's */
  WH_E_NO_MEMORY = -2,  /* memory ran out */
  WH_E_NOT_FOLDER = -3, /* wh_folder_open, wh_repair_folder: the path names no folder */
  WH_E_STOPPED = -4,    /* wh_repair_folder: the callback asked to stop */
  WH_E_INTERNAL = -5    /* a fault of the library's own; please report it */
};

/* A return code in words (English, static); "unknown error" for a code not listed above. */
WH_API const char *wh_strerror(int code);

/* What became of a file. */
typedef enum wh_status {
  WH_STATUS_OK = 0,           /* its size fields are right: nothing to change */
  WH_STATUS_NEEDS_REPAIR = 1, /* wh_check, or a dry run: a size field would change */
  WH_STATUS_REPAIRED = 2,     /* a size field was changed, and the change is on disk */
  WH_STATUS_REFUSED = 3,      /* not repaired: not a wave file, no data chunk, too short, past
                                 4 GiB with no room for RF64, replaced during the repair... */
  WH_STATUS_ERROR = 4,        /* the file could not be read or written, or its repair could
                                 not be made durable */
  WH_STATUS_SKIPPED = 5       /* a folder's repair left it alone; see wh_skip */
} wh_status;

/* Why a folder's repair left a file alone. */
typedef enum wh_skip {
  WH_SKIP_NONE = 0,
  WH_SKIP_TOO_RECENT = 1,       /* changed less than min_age_seconds ago: may still record */
  WH_SKIP_OPEN_FOR_WRITING = 2, /* another program holds it open for writing (Linux: a read
                                   lease refused; Windows: an open sharing no writes refused) */
  WH_SKIP_LOCKED = 3            /* another repairer holds the file's advisory lock */
} wh_skip;

/* A wave file's sizes, in bytes. An RF64 or BW64 file's RIFF and data sizes are those of its
   ds64 chunk. A size the file does not state, or that a refusal left unmeasured, is 0. */
typedef struct wh_sizes {
  uint64_t file_size;
  uint64_t riff_size;
  uint64_t data_offset; /* where the audio starts: behind the data chunk's header */
  uint64_t data_size;
  uint64_t info_size;   /* a trailing INFO list's size, 0 without one */
} wh_sizes;

/* The longest message, its terminating NUL included. A longer one is cut at a character. */
#define WH_MESSAGE_SIZE 512

/* One file's result. The caller owns it and sets struct_size to sizeof(wh_result) before the
   call (WH_RESULT_INIT does); the library fills in everything else. */
typedef struct wh_result {
  uint32_t struct_size;
  int32_t status; /* a wh_status */
  int32_t skip;   /* a wh_skip; WH_SKIP_NONE unless status is WH_STATUS_SKIPPED */
  uint32_t reserved;
  wh_sizes before; /* as the file stated them when the call began */
  wh_sizes after;  /* as the repair wrote them, or, for a check or dry run, would write them;
                      equal to before when nothing changes */
  char message[WH_MESSAGE_SIZE]; /* refused, error, skipped: why, in the program's words
                                    (a refusal's words are French, as the window says them);
                                    empty otherwise */
} wh_result;

#define WH_RESULT_INIT {sizeof(wh_result), 0, 0, 0, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0}}

/* Flags of wh_fix and of a wh_policy. */
#define WH_DRY_RUN 0x1u    /* open the file read-only and write nothing; the result says what
                              would change (WH_STATUS_NEEDS_REPAIR) */
#define WH_KEEP_MTIME 0x2u /* set the file's modification time back after the writes */

/* Checks one file: what wh_fix would change. Never writes, locks or skips. */
WH_API int wh_check(const char *path, wh_result *result);

/* Repairs one file's size fields in place, and syncs it to disk before returning. The file's
   advisory lock (flock on POSIX, a lock past the file's end on Windows) is held while it is
   repaired; a file whose lock another repairer holds is WH_STATUS_SKIPPED, WH_SKIP_LOCKED.
   A file with nothing to change is not written and keeps its times. */
WH_API int wh_fix(const char *path, unsigned flags, wh_result *result);

/* A folder's repair at each launch of a recorder. Set struct_size to sizeof(wh_policy), or
   call wh_policy_init for the defaults. */
typedef struct wh_policy {
  uint32_t struct_size;
  uint32_t flags;         /* WH_DRY_RUN, WH_KEEP_MTIME; default 0 */
  double min_age_seconds; /* skip a file changed less than this long ago; default 30 */
} wh_policy;

/* Sets `policy` to the defaults and its struct_size. */
WH_API void wh_policy_init(wh_policy *policy);

/* A walk of a folder that repairs its recordings as it goes: the files whose names end in
   .wav, .wave, .rf64 or .bw64 (any letter case), in byte order of their paths, through its
   subfolders. No link is followed, not even one to a file, so no file outside the folder is
   reached; a file with several names is taken once. Each file is skipped under the policy (too
   recent, open for writing, locked), or repaired as wh_fix repairs it. */
typedef struct wh_folder wh_folder;

/* Starts a walk of `folder` under `policy` (NULL: the defaults). `*walk` receives the walk,
   which the caller closes with wh_folder_close. */
WH_API int wh_folder_open(const char *folder, const wh_policy *policy, wh_folder **walk);

/* Repairs the next file. Returns 1 with `*result` filled in and `*path` set to the file's path
   (valid until the next call on the walk, or its close); 0 when the walk is over; or a
   negative WH_E_* code. A subfolder that cannot be read is reported as a result of its own,
   WH_STATUS_ERROR, and the walk goes on. */
WH_API int wh_folder_next(wh_folder *walk, wh_result *result, const char **path);

/* Ends a walk and frees it. NULL is allowed. */
WH_API void wh_folder_close(wh_folder *walk);

/* Called for each file of wh_repair_folder, with the result (valid during the call only) and the
   caller's `context`. Returns 0 to go on, anything else to stop. */
typedef int (*wh_folder_callback)(const char *path, const wh_result *result, void *context);

/* The whole walk of wh_folder_open, with `callback` called for each file. Returns WH_OK once
   every file was reported, WH_E_STOPPED when the callback asked to stop, or another code. */
WH_API int wh_repair_folder(const char *folder, const wh_policy *policy, wh_folder_callback callback,
                            void *context);

#ifdef __cplusplus
}
#endif

#endif /* WAVHEADER_H */
