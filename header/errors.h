#pragma once
// The errors the header tools raise. Each kind has one text, so the window and the command-line
// tool show the same words.

#include <stdexcept>
#include <string>

#include "platform/error.h"

namespace header {

// A failed open, size, seek, read, write or close of the file being corrected. The texts are
// the ones users of the original program know: "File not found", "Invalid filename",
// "File access denied", "Read beyond end of file" and "I/O error N".
class IoError : public std::runtime_error {
 public:
  // From the operating system's error code; see IoErrorText for the mapping.
  static IoError FromSystem(platform::ErrorCode code);
  static IoError ReadBeyondEnd();
  // A FIFO, a device or a socket: reading it as a wave file could block or never end.
  static IoError NotRegularFile();

  int code() const { return code_; }

 private:
  IoError(int code, const std::string& text) : std::runtime_error(text), code_(code) {}
  int code_;
};

// The text for an operating-system error code (errno on Linux, GetLastError()'s code on
// Windows). This is the one place where the system's errors meet the user's words.
std::string IoErrorText(platform::ErrorCode code);

// A caption that does not hold a number.
class ConvertError : public std::runtime_error {
 public:
  explicit ConvertError(const std::string& caption);
};

// The correction declines a file; shown in the "Erreur" dialog, not the default error box.
class Refusal : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The texts of the correction's own refusals.
namespace refusal {
inline constexpr const char* kNotRiff = "Fichier non-RIFF. Processus annulé.";
inline constexpr const char* kTooShort =
    "Fichier trop court pour un en-tête WAVE (moins de 12 octets). Processus annulé.";
inline constexpr const char* kNotWave = "Fichier RIFF non-WAVE. Processus annulé.";
inline constexpr const char* kTooLargeNoRoom =
    "Fichier de plus de 4 Go : ses tailles ne tiennent pas dans un en-tête RIFF, et il n'a pas "
    "la place d'un en-tête RF64 (un chunk JUNK d'au moins 28 octets juste après WAVE). Il ne peut "
    "être corrigé sur place. Processus annulé.";
inline constexpr const char* kNoDs64 =
    "Fichier RF64 sans chunk ds64 juste après WAVE : ses tailles ne peuvent être corrigées. "
    "Processus annulé.";
inline constexpr const char* kNoDataChunk =
    "Aucun chunk data trouvé : seule la taille RIFF a été corrigée.";
// The same for a dry run, which has written nothing.
inline constexpr const char* kNoDataChunkDryRun =
    "Aucun chunk data trouvé : seule la taille RIFF serait corrigée.";
inline constexpr const char* kNegativeDataSize =
    "Taille des données négative (le chunk data ou la liste INFO dépasse la fin du fichier) : "
    "taille des données non corrigée.";
inline constexpr const char* kInfoListPastEnd =
    "La liste INFO dépasse la fin du fichier (liste tronquée) : taille des données non corrigée.";
inline constexpr const char* kSizeChanged =
    "La taille du fichier a changé pendant la correction (enregistrement ou copie en cours ?) : "
    "taille des données non corrigée. Relancez la correction une fois l'écriture finie.";
inline constexpr const char* kFileReplaced =
    "Le fichier a été remplacé pendant la correction. Processus annulé.";
}  // namespace refusal

// What the default error box shows for an error that left a command: its text, with a full
// stop added when the text ends in a letter or a digit.
std::string ErrorBoxText(const std::string& text);

}  // namespace header
