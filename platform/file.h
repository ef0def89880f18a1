#pragma once
// A file opened by the program: the one handle through which the header tools read and patch a
// recording, and through which its repair is later synced. POSIX: a descriptor. Windows: a
// HANDLE, with names in UTF-16 inside the implementation only; paths are UTF-8 here.
//
// Nothing here throws: each call gives the system's error code, 0 when it went through.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/error.h"

namespace platform {

// Which file a name leads to, whatever the name: (st_dev, st_ino) on POSIX, (volume serial
// number, file index) on Windows.
struct FileId {
  std::uint64_t device = 0;
  std::uint64_t index = 0;
  auto operator<=>(const FileId&) const = default;
};

enum class FileKind { kRegular, kFolder, kOther };

struct FileInfo {
  FileKind kind = FileKind::kOther;
  std::uint64_t size = 0;
  FileId id;
};

class File {
 public:
  enum class Access { kRead, kReadWrite };

  File() = default;
  ~File();  // closes, and a failure then goes unnoticed: Close() reports one
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Opens an existing file; never creates or truncates one. Never blocks: a FIFO opens at once
  // (Info() then tells it is no regular file). Another program may go on reading, writing or
  // renaming the file meanwhile, as it could on POSIX.
  static ErrorCode Open(const std::string& path, Access access, File& file);
  // Creates a new, empty file for reading and writing; never opens or truncates one that is
  // there (the name's file-exists error then).
  static ErrorCode Create(const std::string& path, File& file);

  explicit operator bool() const { return handle_ != kNone; }

  ErrorCode Info(FileInfo& info) const;
  ErrorCode Size(std::uint64_t& size) const;

  // Reads until `buffer` is full, the file ends or a read fails; returns how many bytes were
  // read. `error` receives the failure's code, 0 at the end of the file.
  std::size_t ReadAt(std::uint64_t position, std::span<std::uint8_t> buffer, ErrorCode& error) const;
  // Where the next bytes the file stores start, at or after `position`: a sparse file's holes
  // read as zero bytes without being stored, and a look for zero bytes skips them unread. The
  // file's size when only a hole follows; `position` itself where the system cannot tell.
  std::uint64_t NextDataAt(std::uint64_t position) const;
  // Writes all of `bytes`, completing short writes.
  ErrorCode WriteAt(std::uint64_t position, std::span<const std::uint8_t> bytes);

  // Cuts the file, or lengthens it with zero bytes, to `size`.
  ErrorCode SetSize(std::uint64_t size);

  // Shifts everything from `position` on by `length` bytes toward the end, leaving a hole of
  // zero bytes there, or, with Collapse, removes `length` bytes at `position`; the file system
  // moves no data to do it. Only where the file system can (Linux: ext4, XFS); `position` and
  // `length` are multiples of InsertUnit(). kInsertUnsupported where it cannot.
  ErrorCode InsertRange(std::uint64_t position, std::uint64_t length);
  ErrorCode CollapseRange(std::uint64_t position, std::uint64_t length);
  // The file system's block, which ranges are inserted and removed by.
  std::uint64_t InsertUnit() const;

  // Appends-or-overwrites: copies `length` bytes of `source` from `from` to `to` in this file,
  // letting the file system share the blocks (a reflink) or copy them in the kernel where it
  // can.
  ErrorCode CopyFrom(const File& source, std::uint64_t from, std::uint64_t length, std::uint64_t to);

  // Waits until what was written through this file is on the disk (its data, and what is
  // needed to read it back).
  ErrorCode SyncData();
  // The same, and the file's times too: a time set back must not come back as the time of the
  // write after a crash.
  ErrorCode SyncAll();
  // Waits until everything written to the file system that holds this file is on the disk.
  // Only where kCanSyncFileSystem says so.
  ErrorCode SyncFileSystem();

  // An advisory lock on the whole file, taken at once or not at all: kLockHeld when another
  // open file holds it (another repairer, in this process or another). Programs that do not ask
  // for it are not kept out. POSIX: flock. Windows: one byte far past any end of file, where it
  // keeps no one from reading or writing the file. Released by Unlock or Close.
  ErrorCode TryLock();
  ErrorCode Unlock();

  // When the file's contents last changed, in nanoseconds since 1970 (UTC), and setting it back:
  // a repair can leave the time a recorder's crash detection reads as it was.
  ErrorCode ModifiedTime(std::int64_t& nanoseconds) const;
  ErrorCode SetModifiedTime(std::int64_t nanoseconds);

  ErrorCode Close();

 private:
  // A descriptor or a HANDLE, both of which fit; -1 is neither a valid descriptor nor a valid
  // handle (INVALID_HANDLE_VALUE) on either system.
  static constexpr std::intptr_t kNone = -1;
  std::intptr_t handle_ = kNone;
};

// Linux syncs a file system through any file on it (syncfs); Windows lets only administrators
// flush a volume, so there each file is synced on its own.
#if defined(_WIN32)
inline constexpr bool kCanSyncFileSystem = false;
#else
inline constexpr bool kCanSyncFileSystem = true;
#endif

// Where the file system cannot insert or remove a range inside a file: EOPNOTSUPP,
// ERROR_NOT_SUPPORTED.
extern const ErrorCode kInsertUnsupported;

// Another open file holds the lock TryLock asks for: EWOULDBLOCK, ERROR_LOCK_VIOLATION.
extern const ErrorCode kLockHeld;

// Whether another program holds a file open for writing, where the system can tell: a recorder
// still writing it. Linux refuses a read lease on a file open for writing anywhere; Windows
// refuses an open that shares no writing with a handle that writes. kUnknown where the system
// cannot tell (another owner's file, a file system without leases, another POSIX system).
enum class Writers { kNone, kHeld, kUnknown };
Writers OpenForWriting(const std::string& path);

// Removes the file `path` names.
ErrorCode RemoveFile(const std::string& path);

// Waits until the name of a file created or removed in the folder that holds `path` is on the
// disk (POSIX: the folder synced). Windows' file systems log names with the file itself.
ErrorCode SyncFolderOf(const std::string& path);

// What `path` names, links followed.
ErrorCode PathInfo(const std::string& path, FileInfo& info);

// Whether `path` may still be opened for writing: permissions on POSIX, the read-only
// attribute on Windows (which holds even for administrators).
ErrorCode CheckWritable(const std::string& path);

}  // namespace platform
