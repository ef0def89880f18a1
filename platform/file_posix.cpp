/*
 * Does the program's file work through Linux system calls on one owned descriptor. Open or Create
 * fills a File, which can be moved but not copied, and its methods then act on the stored
 * descriptor, with failures handed back as errno values. Reads, writes and copies pass their own
 * positions, so none of them depends on where an earlier call left the file offset. The free
 * functions at the end start from a path instead.
 */
#include "platform/file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>
#include <linux/falloc.h>

#include <algorithm>
#include <vector>

#include <cerrno>
#include <filesystem>
#include <utility>

namespace platform {
namespace {

// Linux says ENOENT both for a missing file and for a missing folder on its path; the user is
// told which of the two it is.
ErrorCode PathError(const std::string& path, int error_number) {
  if (error_number != ENOENT) return error_number;
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  std::error_code ignored;
  // With no folder named missing, missing/a.wav gives ENOTDIR, which KindOf calls kPathNotFound. A
  // bare a.wav has an empty parent, the current folder, and stays ENOENT.
  if (!folder.empty() && !std::filesystem::is_directory(folder, ignored)) return ENOTDIR;
  return ENOENT;
}

FileInfo InfoOf(const struct stat& status) {
  FileInfo info;
  info.kind = S_ISREG(status.st_mode) ? FileKind::kRegular
              : S_ISDIR(status.st_mode) ? FileKind::kFolder
                                        : FileKind::kOther;
  info.size = static_cast<std::uint64_t>(status.st_size);
  info.id = {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
  return info;
}

template <typename Call>
ErrorCode Retried(Call call) {
  // The call must return 0 on success and set errno on failure; a signal that interrupts it leads
  // to another try, not to an error.
  while (call() != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

}  // namespace

File::~File() {
  if (handle_ != kNone) ::close(static_cast<int>(handle_));
}

File::File(File&& other) noexcept : handle_(std::exchange(other.handle_, kNone)) {}

File& File::operator=(File&& other) noexcept {
  // Moving a File onto itself would otherwise close its descriptor and then keep the closed
  // number.
  if (this != &other) {
    if (handle_ != kNone) ::close(static_cast<int>(handle_));
    handle_ = std::exchange(other.handle_, kNone);
  }
  return *this;
}

ErrorCode File::Open(const std::string& path, Access access, File& file) {
  // Linux opens "" as nothing at all; the user gets an I/O error, as for any unusable name.
  if (path.empty()) return EINVAL;
  // O_NONBLOCK: opening a FIFO must not wait for a writer; the caller refuses it by its kind.
  const int fd = ::open(path.c_str(), (access == Access::kReadWrite ? O_RDWR : O_RDONLY) | O_NONBLOCK |
                                          O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return PathError(path, errno);
  // Assigning an empty File closes whatever the caller's File held before; a failed open has
  // already returned and leaves it untouched.
  file = File();
  file.handle_ = fd;
  return 0;
}

ErrorCode File::Create(const std::string& path, File& file) {
  if (path.empty()) return EINVAL;
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) return PathError(path, errno);
  file = File();
  file.handle_ = fd;
  return 0;
}

ErrorCode File::Info(FileInfo& info) const {
  struct stat status {};
  if (::fstat(static_cast<int>(handle_), &status) != 0) return errno;
  info = InfoOf(status);
  return 0;
}

ErrorCode File::Size(std::uint64_t& size) const {
  FileInfo info;
  const ErrorCode error = Info(info);
  if (error == 0) size = info.size;
  return error;
}

std::uint64_t File::NextDataAt(std::uint64_t position) const {
  const off_t data = ::lseek(static_cast<int>(handle_), static_cast<off_t>(position), SEEK_DATA);
  if (data >= 0) return static_cast<std::uint64_t>(data);
  std::uint64_t size = 0;
  // ENXIO: nothing but a hole from `position` to the end. Other errors: no answer.
  if (errno == ENXIO && Size(size) == 0 && position <= size) return size;
  // A position past the end also lands here: in a 100-byte file, 150 gives ENXIO but is above the
  // size, so 150 comes back and the answer never lies before the position asked about.
  return position;
}

std::size_t File::ReadAt(std::uint64_t position, std::span<std::uint8_t> buffer, ErrorCode& error) const {
  error = 0;
  std::size_t done = 0;
  while (done < buffer.size()) {
    const ssize_t n = ::pread(static_cast<int>(handle_), buffer.data() + done, buffer.size() - done,
                              static_cast<off_t>(position + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error = errno;
    // Zero is the end of the file and leaves error at 0; after a failure, done still counts the
    // bytes read before it.
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

ErrorCode File::WriteAt(std::uint64_t position, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pwrite(static_cast<int>(handle_), bytes.data() + done, bytes.size() - done,
                               static_cast<off_t>(position + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    // Without this, a write that accepts nothing would be repeated forever.
    if (n == 0) return EIO;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

ErrorCode File::SetSize(std::uint64_t size) {
  return Retried([&] { return ::ftruncate(static_cast<int>(handle_), static_cast<off_t>(size)); });
}

namespace {

// EINVAL is also what fallocate gives for a range that is not a multiple of the block, so a
// misaligned request comes back as kInsertUnsupported too.
ErrorCode Allocate(int fd, int mode, std::uint64_t position, std::uint64_t length) {
  const ErrorCode error = Retried(
      [&] { return ::fallocate(fd, mode, static_cast<off_t>(position), static_cast<off_t>(length)); });
  // Linux says EINVAL, not EOPNOTSUPP, on some file systems that lack the call's mode.
  return error == EINVAL || error == ENOSYS ? EOPNOTSUPP : error;
}

}  // namespace

const ErrorCode kInsertUnsupported = EOPNOTSUPP;

ErrorCode File::InsertRange(std::uint64_t position, std::uint64_t length) {
  return Allocate(static_cast<int>(handle_), FALLOC_FL_INSERT_RANGE, position, length);
}

ErrorCode File::CollapseRange(std::uint64_t position, std::uint64_t length) {
  return Allocate(static_cast<int>(handle_), FALLOC_FL_COLLAPSE_RANGE, position, length);
}

std::uint64_t File::InsertUnit() const {
  struct statfs system {};
  if (::fstatfs(static_cast<int>(handle_), &system) != 0 || system.f_bsize <= 0) return 4096;
  return static_cast<std::uint64_t>(system.f_bsize);
}

ErrorCode File::CopyFrom(const File& source, std::uint64_t from, std::uint64_t length, std::uint64_t to) {
  // copy_file_range advances in and out itself, so wherever it stops they mark the first byte not
  // yet copied.
  auto in = static_cast<off_t>(from);
  auto out = static_cast<off_t>(to);
  std::uint64_t left = length;
  while (left > 0) {
    const std::size_t step = static_cast<std::size_t>(std::min<std::uint64_t>(left, std::uint64_t{1} << 30));
    const ssize_t n = ::copy_file_range(static_cast<int>(source.handle_), &in, static_cast<int>(handle_), &out, step, 0);
    if (n < 0 && errno == EINTR) continue;
    // These codes are taken to mean that the kernel will not copy between this pair; the loop
    // below takes over with what is left, even after a part was copied.
    if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL)) break;
    if (n < 0) return errno;
    if (n == 0) return EIO;  // the source ended before `length`
    left -= static_cast<std::uint64_t>(n);
  }
  // Where the kernel cannot copy between these two files, through a buffer.
  std::vector<std::uint8_t> buffer(left > 0 ? std::size_t{1} << 20 : 0);
  while (left > 0) {
    const std::size_t step = static_cast<std::size_t>(std::min<std::uint64_t>(left, buffer.size()));
    ErrorCode error = 0;
    const std::size_t got = source.ReadAt(static_cast<std::uint64_t>(in), std::span(buffer).first(step), error);
    if (error != 0) return error;
    // ReadAt comes back short without an error only at the end of the source.
    if (got < step) return EIO;
    if (const ErrorCode wrote = WriteAt(static_cast<std::uint64_t>(out), std::span(buffer).first(step)); wrote != 0)
      return wrote;
    in += static_cast<off_t>(step);
    out += static_cast<off_t>(step);
    left -= step;
  }
  return 0;
}

ErrorCode File::SyncData() {
  return Retried([&] { return ::fdatasync(static_cast<int>(handle_)); });
}

ErrorCode File::SyncAll() {
  return Retried([&] { return ::fsync(static_cast<int>(handle_)); });
}

ErrorCode File::SyncFileSystem() {
  return Retried([&] { return ::syncfs(static_cast<int>(handle_)); });
}

ErrorCode File::Close() {
  // The handle is given up before the result is known, since Linux frees the descriptor even when
  // close fails; a second try could close a number another thread has just been given. Closing an
  // empty File gives 0.
  const int fd = static_cast<int>(std::exchange(handle_, kNone));
  if (fd >= 0 && ::close(fd) != 0) return errno;
  return 0;
}

const ErrorCode kLockHeld = EWOULDBLOCK;

ErrorCode File::TryLock() {
  // The lock belongs to the open file, not to the process, so two Files opened on one path
  // compete. EWOULDBLOCK passes through Retried and equals kLockHeld.
  return Retried([&] { return ::flock(static_cast<int>(handle_), LOCK_EX | LOCK_NB); });
}

ErrorCode File::Unlock() { return Retried([&] { return ::flock(static_cast<int>(handle_), LOCK_UN); }); }

ErrorCode File::ModifiedTime(std::int64_t& nanoseconds) const {
  struct stat status {};
  if (::fstat(static_cast<int>(handle_), &status) != 0) return errno;
  nanoseconds = static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec;
  return 0;
}

ErrorCode File::SetModifiedTime(std::int64_t nanoseconds) {
  // Floor division: a time before 1970 keeps a nanosecond part in [0, 1e9).
  std::int64_t seconds = nanoseconds / 1'000'000'000;
  std::int64_t rest = nanoseconds % 1'000'000'000;
  // Division rounds toward zero: -1 gives 0 seconds and a rest of -1, which becomes -1 second and
  // 999,999,999 nanoseconds, a form futimens accepts.
  if (rest < 0) {
    rest += 1'000'000'000;
    --seconds;
  }
  const struct timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(seconds), static_cast<long>(rest)}};
  return ::futimens(static_cast<int>(handle_), times) == 0 ? 0 : errno;
}

// A read lease is granted only while no one has the file open for writing, and given straight
// back: held, it would make a writer that opens the file meanwhile wait for it.
Writers OpenForWriting(const std::string& path) {
#if defined(F_SETLEASE)
  // A read lease needs a descriptor opened for reading only. This process's own writable Files
  // count as writers too, so the question belongs before the file is opened for repair.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return Writers::kUnknown;
  Writers writers = Writers::kUnknown;
  if (::fcntl(fd, F_SETLEASE, F_RDLCK) == 0) {
    ::fcntl(fd, F_SETLEASE, F_UNLCK);
    writers = Writers::kNone;
  } else if (errno == EAGAIN) {
    // EAGAIN is the refusal that means a writer; other errors, such as that for a file of another
    // owner, leave kUnknown.
    writers = Writers::kHeld;
  }
  ::close(fd);
  return writers;
#else
  (void)path;
  return Writers::kUnknown;
#endif
}

ErrorCode RemoveFile(const std::string& path) {
  return ::unlink(path.c_str()) == 0 ? 0 : PathError(path, errno);
}

ErrorCode SyncFolderOf(const std::string& path) {
  std::string folder = std::filesystem::path(path).parent_path().string();
  // A bare file name has no parent part; its folder is the current one.
  if (folder.empty()) folder = ".";
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  const ErrorCode error = Retried([&] { return ::fsync(fd); });
  ::close(fd);
  return error;
}

ErrorCode PathInfo(const std::string& path, FileInfo& info) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return PathError(path, errno);
  info = InfoOf(status);
  return 0;
}

ErrorCode CheckWritable(const std::string& path) {
  // access answers for the real user ID and for this moment only; a later open can still fail.
  return ::access(path.c_str(), W_OK) == 0 ? 0 : PathError(path, errno);
}

}  // namespace platform
