#include "header/errors.h"

#include <cctype>

namespace header {
namespace {

// The run time's number for an end of file met too early.
constexpr int kReadBeyondEnd = 100;

}  // namespace

// The run time's words for the errors it names; any other failure shows the system's own code.
std::string IoErrorText(platform::ErrorCode code) {
  switch (platform::KindOf(code)) {
    case platform::ErrorKind::kFileNotFound:
      return "File not found";
    case platform::ErrorKind::kPathNotFound:
      return "Invalid filename";
    case platform::ErrorKind::kAccessDenied:
      return "File access denied";
    case platform::ErrorKind::kOther:
      break;
  }
  return "I/O error " + std::to_string(code);
}

IoError IoError::FromSystem(platform::ErrorCode code) { return IoError(code, IoErrorText(code)); }

IoError IoError::ReadBeyondEnd() { return IoError(kReadBeyondEnd, "Read beyond end of file"); }

IoError IoError::NotRegularFile() {
  return IoError(platform::NotRegularFileError(), "Not a regular file");
}

ConvertError::ConvertError(const std::string& caption)
    : std::runtime_error("'" + caption + "' n'est pas une valeur numérique valide") {}

std::string ErrorBoxText(const std::string& text) {
  if (!text.empty() && std::isalnum(static_cast<unsigned char>(text.back()))) return text + ".";
  return text;
}

}  // namespace header
