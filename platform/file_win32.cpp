#include "platform/file.h"

#include <windows.h>
#include <winioctl.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/wide_text.h"

namespace platform {
namespace {

HANDLE AsHandle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

ErrorCode LastError() { return static_cast<ErrorCode>(::GetLastError()); }

// Other programs may go on reading and writing the file, and rename it: the correction checks
// before each write that its path still names the file it opened, as on POSIX. A program that
// holds the file without sharing it still keeps us out (ERROR_SHARING_VIOLATION).
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// ReadFile and WriteFile take at most a DWORD at a time.
constexpr std::size_t kMostAtOnce = std::size_t{1} << 30;

OVERLAPPED At(std::uint64_t position) {
  OVERLAPPED overlapped{};
  overlapped.Offset = static_cast<DWORD>(position);
  overlapped.OffsetHigh = static_cast<DWORD>(position >> 32);
  return overlapped;
}

ErrorCode InfoOf(HANDLE handle, FileInfo& info) {
  BY_HANDLE_FILE_INFORMATION data{};
  if (!::GetFileInformationByHandle(handle, &data)) return LastError();
  // A console, a pipe or a device answers too; only a file on a disk is a regular file.
  const bool on_disk = ::GetFileType(handle) == FILE_TYPE_DISK;
  info.kind = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? FileKind::kFolder
              : on_disk                                          ? FileKind::kRegular
                                                                 : FileKind::kOther;
  info.size = (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
  info.id = {data.dwVolumeSerialNumber, (std::uint64_t{data.nFileIndexHigh} << 32) | data.nFileIndexLow};
  return 0;
}

}  // namespace

File::~File() {
  if (handle_ != kNone) ::CloseHandle(AsHandle(handle_));
}

File::File(File&& other) noexcept : handle_(std::exchange(other.handle_, kNone)) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    if (handle_ != kNone) ::CloseHandle(AsHandle(handle_));
    handle_ = std::exchange(other.handle_, kNone);
  }
  return *this;
}

ErrorCode File::Open(const std::string& path, Access access, File& file) {
  // What Windows itself answers for an empty name, whatever the layer below would make of "".
  if (path.empty()) return ERROR_PATH_NOT_FOUND;
  const DWORD rights = GENERIC_READ | (access == Access::kReadWrite ? GENERIC_WRITE : 0);
  const HANDLE handle = ::CreateFileW(win32::WidePath(path).c_str(), rights, kShareAll, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return LastError();
  file = File();
  file.handle_ = reinterpret_cast<std::intptr_t>(handle);
  return 0;
}

ErrorCode File::Create(const std::string& path, File& file) {
  if (path.empty()) return ERROR_PATH_NOT_FOUND;
  const HANDLE handle = ::CreateFileW(win32::WidePath(path).c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll,
                                      nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return LastError();
  file = File();
  file.handle_ = reinterpret_cast<std::intptr_t>(handle);
  return 0;
}

ErrorCode File::Info(FileInfo& info) const { return InfoOf(AsHandle(handle_), info); }

ErrorCode File::Size(std::uint64_t& size) const {
  LARGE_INTEGER length{};
  if (!::GetFileSizeEx(AsHandle(handle_), &length)) return LastError();
  size = static_cast<std::uint64_t>(length.QuadPart);
  return 0;
}

std::uint64_t File::NextDataAt(std::uint64_t position) const {
  std::uint64_t size = 0;
  if (Size(size) != 0 || position >= size) return position;
  FILE_ALLOCATED_RANGE_BUFFER wanted{};
  wanted.FileOffset.QuadPart = static_cast<LONGLONG>(position);
  wanted.Length.QuadPart = static_cast<LONGLONG>(size - position);
  FILE_ALLOCATED_RANGE_BUFFER first{};
  DWORD returned = 0;
  // Only the first range stored at or after `position` is asked for: more make ERROR_MORE_DATA.
  const BOOL done = ::DeviceIoControl(reinterpret_cast<HANDLE>(handle_), FSCTL_QUERY_ALLOCATED_RANGES,
                                      &wanted, sizeof wanted, &first, sizeof first, &returned, nullptr);
  if (!done && ::GetLastError() != ERROR_MORE_DATA) return position;
  if (returned < sizeof first) return size;  // no stored range: a hole to the end
  const auto start = static_cast<std::uint64_t>(first.FileOffset.QuadPart);
  return std::max(start, position);
}

std::size_t File::ReadAt(std::uint64_t position, std::span<std::uint8_t> buffer, ErrorCode& error) const {
  error = 0;
  std::size_t done = 0;
  while (done < buffer.size()) {
    OVERLAPPED overlapped = At(position + done);
    DWORD got = 0;
    const auto wanted = static_cast<DWORD>(std::min(buffer.size() - done, kMostAtOnce));
    if (!::ReadFile(AsHandle(handle_), buffer.data() + done, wanted, &got, &overlapped)) {
      // A read that starts at or past the end says so by this code; it is no failure.
      if (const DWORD code = ::GetLastError(); code != ERROR_HANDLE_EOF) error = static_cast<ErrorCode>(code);
      break;
    }
    if (got == 0) break;
    done += got;
  }
  return done;
}

ErrorCode File::WriteAt(std::uint64_t position, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    OVERLAPPED overlapped = At(position + done);
    DWORD put = 0;
    const auto wanted = static_cast<DWORD>(std::min(bytes.size() - done, kMostAtOnce));
    if (!::WriteFile(AsHandle(handle_), bytes.data() + done, wanted, &put, &overlapped)) return LastError();
    if (put == 0) return ERROR_WRITE_FAULT;
    done += put;
  }
  return 0;
}

ErrorCode File::SetSize(std::uint64_t size) {
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
  return ::SetFileInformationByHandle(AsHandle(handle_), FileEndOfFileInfo, &end, sizeof end) ? 0 : LastError();
}

// NTFS and ReFS insert no range into a file.
const ErrorCode kInsertUnsupported = ERROR_NOT_SUPPORTED;

ErrorCode File::InsertRange(std::uint64_t, std::uint64_t) { return kInsertUnsupported; }
ErrorCode File::CollapseRange(std::uint64_t, std::uint64_t) { return kInsertUnsupported; }
std::uint64_t File::InsertUnit() const { return 4096; }

ErrorCode File::CopyFrom(const File& source, std::uint64_t from, std::uint64_t length, std::uint64_t to) {
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(std::min<std::uint64_t>(length, std::uint64_t{1} << 20)));
  while (length > 0) {
    const auto step = static_cast<std::size_t>(std::min<std::uint64_t>(length, buffer.size()));
    ErrorCode error = 0;
    const std::size_t got = source.ReadAt(from, std::span(buffer).first(step), error);
    if (error != 0) return error;
    if (got < step) return ERROR_HANDLE_EOF;
    if (const ErrorCode wrote = WriteAt(to, std::span(buffer).first(step)); wrote != 0) return wrote;
    from += step;
    to += step;
    length -= step;
  }
  return 0;
}

// Through the handle that wrote: FlushFileBuffers needs its write access, and syncs the file it
// was opened on whatever its name says now.
ErrorCode File::SyncData() { return ::FlushFileBuffers(AsHandle(handle_)) ? 0 : LastError(); }

ErrorCode File::SyncAll() { return SyncData(); }  // FlushFileBuffers stores the times too

ErrorCode File::SyncFileSystem() { return SyncData(); }

ErrorCode File::Close() {
  const HANDLE handle = AsHandle(std::exchange(handle_, kNone));
  if (handle != INVALID_HANDLE_VALUE && !::CloseHandle(handle)) return LastError();
  return 0;
}

const ErrorCode kLockHeld = ERROR_LOCK_VIOLATION;

namespace {

// Windows' locks keep other handles from the bytes they cover; a byte no file reaches keeps
// only other repairers out.
constexpr std::uint64_t kLockedByte = 0x7FFF'FFFF'FFFF'FFFEull;

// FILETIME counts 100 ns from 1601; ours counts nanoseconds from 1970.
constexpr std::int64_t kFrom1601To1970 = 116'444'736'000'000'000;

}  // namespace

ErrorCode File::TryLock() {
  OVERLAPPED at = At(kLockedByte);
  if (::LockFileEx(AsHandle(handle_), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) return 0;
  const ErrorCode error = LastError();
  return error == ERROR_IO_PENDING ? kLockHeld : error;
}

ErrorCode File::Unlock() {
  OVERLAPPED at = At(kLockedByte);
  return ::UnlockFileEx(AsHandle(handle_), 0, 1, 0, &at) ? 0 : LastError();
}

ErrorCode File::ModifiedTime(std::int64_t& nanoseconds) const {
  FILETIME written{};
  if (!::GetFileTime(AsHandle(handle_), nullptr, nullptr, &written)) return LastError();
  const auto ticks = static_cast<std::int64_t>((std::uint64_t{written.dwHighDateTime} << 32) | written.dwLowDateTime);
  nanoseconds = (ticks - kFrom1601To1970) * 100;
  return 0;
}

ErrorCode File::SetModifiedTime(std::int64_t nanoseconds) {
  const auto ticks = static_cast<std::uint64_t>(nanoseconds / 100 + kFrom1601To1970);
  const FILETIME written{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  return ::SetFileTime(AsHandle(handle_), nullptr, nullptr, &written) ? 0 : LastError();
}

Writers OpenForWriting(const std::string& path) {
  const HANDLE handle = ::CreateFileW(win32::WidePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle != INVALID_HANDLE_VALUE) {
    ::CloseHandle(handle);
    return Writers::kNone;
  }
  return ::GetLastError() == ERROR_SHARING_VIOLATION ? Writers::kHeld : Writers::kUnknown;
}

ErrorCode RemoveFile(const std::string& path) {
  return ::DeleteFileW(win32::WidePath(path).c_str()) ? 0 : LastError();
}

ErrorCode SyncFolderOf(const std::string&) { return 0; }

ErrorCode PathInfo(const std::string& path, FileInfo& info) {
  if (path.empty()) return ERROR_PATH_NOT_FOUND;
  // Attributes only: such a handle is granted even on a file another program holds without
  // sharing. Backup semantics: a folder opens too.
  const HANDLE handle = ::CreateFileW(win32::WidePath(path).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return LastError();
  const ErrorCode error = InfoOf(handle, info);
  ::CloseHandle(handle);
  return error;
}

ErrorCode CheckWritable(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesW(win32::WidePath(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return LastError();
  return (attributes & FILE_ATTRIBUTE_READONLY) ? ERROR_ACCESS_DENIED : 0;
}

}  // namespace platform
