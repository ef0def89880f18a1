#pragma once
// An operating system's error code as the system gives it: errno on POSIX, GetLastError()'s
// code on Windows. The numbers stay the system's own all the way to the user: a failure without
// a name of its own is shown as "I/O error N", and N is what the system's documentation lists.

namespace platform {

using ErrorCode = int;  // 0: no error, on both systems

// The failures users are told in words; the others are shown by their number.
enum class ErrorKind {
  kFileNotFound,  // the file is not there
  kPathNotFound,  // a folder on its path is not there, or the name cannot be one
  kAccessDenied,  // there, but not to be opened or written so
  kOther,
};

ErrorKind KindOf(ErrorCode code);

// A folder opened as a file: EISDIR on POSIX, ERROR_ACCESS_DENIED as Windows says it itself.
ErrorCode FolderOpenedAsFileError();
// A FIFO, a device or a socket where a file was expected: ENXIO, ERROR_BAD_FILE_TYPE.
ErrorCode NotRegularFileError();

// Whether a write failed because its reader went away (a closed pipe): EPIPE on POSIX,
// ERROR_BROKEN_PIPE, ERROR_NO_DATA or ERROR_PIPE_NOT_CONNECTED on Windows.
bool IsReaderGone(ErrorCode code);

}  // namespace platform
