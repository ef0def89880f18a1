#include "platform/error.h"

#include <windows.h>

namespace platform {

// The program's messages were always keyed by these Windows codes: three have words, every
// other code is shown as it is (32, a file another program holds, and so on).
ErrorKind KindOf(ErrorCode code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
      return ErrorKind::kFileNotFound;
    case ERROR_PATH_NOT_FOUND:
      return ErrorKind::kPathNotFound;
    case ERROR_ACCESS_DENIED:
      return ErrorKind::kAccessDenied;
    default:
      return ErrorKind::kOther;
  }
}

ErrorCode FolderOpenedAsFileError() { return ERROR_ACCESS_DENIED; }
ErrorCode NotRegularFileError() { return ERROR_BAD_FILE_TYPE; }
// Windows says it in three ways, by how far the pipe's closing had come.
bool IsReaderGone(ErrorCode code) {
  return code == ERROR_BROKEN_PIPE || code == ERROR_NO_DATA || code == ERROR_PIPE_NOT_CONNECTED;
}

}  // namespace platform
