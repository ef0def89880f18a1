#include "header/errors.h"

#include <cctype>
#include <cerrno>

namespace header {
namespace {

// The run time's numbers for the errors it names; any other failure shows the OS's own code.
constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;
constexpr int kAccessDenied = 5;
constexpr int kReadBeyondEnd = 100;

// Linux error numbers, as the run time numbers them.
int RunTimeCode(int error_number) {
  switch (error_number) {
    case ENOENT:
      return kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
      return kPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
      return kAccessDenied;
    default:
      return -error_number;  // no name of its own: shown as "I/O error N"
  }
}

}  // namespace

std::string IoErrorText(int error_number) {
  switch (RunTimeCode(error_number)) {
    case kFileNotFound:
      return "File not found";
    case kPathNotFound:
      return "Invalid filename";
    case kAccessDenied:
      return "File access denied";
    default:
      return "I/O error " + std::to_string(error_number);
  }
}

IoError IoError::FromErrno(int error_number) {
  return IoError(error_number, IoErrorText(error_number));
}

IoError IoError::ReadBeyondEnd() { return IoError(kReadBeyondEnd, "Read beyond end of file"); }

IoError IoError::NotRegularFile() { return IoError(ENXIO, "Not a regular file"); }

ConvertError::ConvertError(const std::string& caption)
    : std::runtime_error("'" + caption + "' n'est pas une valeur numérique valide") {}

std::string ErrorBoxText(const std::string& text) {
  if (!text.empty() && std::isalnum(static_cast<unsigned char>(text.back()))) return text + ".";
  return text;
}

}  // namespace header
