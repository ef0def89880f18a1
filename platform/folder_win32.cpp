#include "platform/folder.h"

#include <windows.h>

#include "platform/wide_text.h"

namespace platform {
namespace {

HANDLE AsHandle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

ErrorCode LastError() { return static_cast<ErrorCode>(::GetLastError()); }

// A reparse point that stands for another place: a symbolic link, a junction, a mounted volume.
// Others (a cloud drive's placeholders, deduplicated files) keep their data elsewhere and are
// what they say they are.
bool IsLink(DWORD attributes, DWORD reparse_tag) {
  return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) && IsReparseTagNameSurrogate(reparse_tag);
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// ERROR_STOPPED_ON_SYMLINK, which MinGW-w64's headers do not name.
constexpr ErrorCode kStoppedOnLink = 681;

}  // namespace

Folder::~Folder() {
  if (handle_ != -1) ::CloseHandle(AsHandle(handle_));
}

ErrorCode Folder::Open(const std::string& path, bool follow_link, Folder& folder) {
  // Not shared for deleting: while it is held, the folder cannot be renamed or replaced, so the
  // listing, made by its name, is of this folder.
  const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow_link ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  const HANDLE handle = ::CreateFileW(win32::WidePath(path).c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return LastError();
  BY_HANDLE_FILE_INFORMATION info{};
  FILE_ATTRIBUTE_TAG_INFO tag{};
  ErrorCode error = 0;
  if (!::GetFileInformationByHandle(handle, &info)) {
    error = LastError();
  } else if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    error = ERROR_PATH_NOT_FOUND;  // no folder (any more): as Windows says for a/b when a is a file
  } else if (!follow_link && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    if (!::GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag))
      error = LastError();
    else if (IsLink(tag.FileAttributes, tag.ReparseTag))
      error = kStoppedOnLink;
  }
  if (error != 0) {
    ::CloseHandle(handle);
    return error;
  }
  if (folder.handle_ != -1) ::CloseHandle(AsHandle(folder.handle_));
  folder.handle_ = reinterpret_cast<std::intptr_t>(handle);
  folder.path_ = path;
  folder.id_ = {info.dwVolumeSerialNumber, (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
  return 0;
}

ErrorCode Folder::List(std::vector<FolderEntry>& entries) {
  std::wstring pattern = win32::WidePath(path_);
  // "C:" is the current folder of drive C, "C:\" its root: neither gets another separator.
  if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/' && pattern.back() != L':')
    pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW found{};
  const HANDLE search = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                           nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (search == INVALID_HANDLE_VALUE) {
    // A drive's root has no "." or "..": empty, it has nothing to find at all.
    const ErrorCode error = LastError();
    return error == ERROR_FILE_NOT_FOUND ? 0 : error;
  }
  ErrorCode error = 0;
  do {
    const std::wstring_view name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    const bool folder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                        !IsLink(found.dwFileAttributes, found.dwReserved0);
    entries.push_back({win32::Narrow(name), folder, IsLink(found.dwFileAttributes, found.dwReserved0)});
  } while (::FindNextFileW(search, &found));
  if (const DWORD code = ::GetLastError(); code != ERROR_NO_MORE_FILES) error = static_cast<ErrorCode>(code);
  ::FindClose(search);
  return error;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty() || IsSeparator(folder.back()) || folder.back() == ':') return folder + name;
  const std::size_t last = folder.find_last_of("\\/");
  return folder + (last == std::string::npos ? '\\' : folder[last]) + name;
}

}  // namespace platform
