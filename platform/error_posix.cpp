/*
 * Maps errno values to the kinds of failure told in words; every code not listed falls to kOther
 * and is shown by its number.
 */
#include "platform/error.h"

#include <cerrno>

namespace platform {

ErrorKind KindOf(ErrorCode code) {
  switch (code) {
    case ENOENT:
      return ErrorKind::kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
      return ErrorKind::kPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
      return ErrorKind::kAccessDenied;
    default:
      return ErrorKind::kOther;
  }
}

ErrorCode FolderOpenedAsFileError() { return EISDIR; }
ErrorCode NotRegularFileError() { return ENXIO; }
bool IsReaderGone(ErrorCode code) { return code == EPIPE; }

}  // namespace platform
