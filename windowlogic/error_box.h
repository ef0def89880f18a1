#pragma once
// The words of the default error box, the one that tells of an error that ended a command.

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include "header/correction.h"

namespace windowlogic {

// "Corriger un fichier" with an empty path box. The core would only name an error of the
// system (no name to open); the user is told what to do, in the same default error box.
class NoFileChosen : public std::runtime_error {
 public:
  NoFileChosen()
      : std::runtime_error("Aucun fichier choisi : choisissez un fichier avec « Sélectionner ».") {}
};

// What a window saw of a correction that an error stopped.
struct StoppedCorrection {
  std::vector<header::FieldChange> recorded;  // the fields it settled, in order (CorrectFile)
  std::size_t recorded_at_repaint = 0;        // of them, those recorded before its last repaint
  bool synced = false;       // it synced the file: it wrote something
  bool sync_failed = false;  // the error is its sync's own: it came after every write
};

// The fields a stopped correction had written. The correction records a field just before
// its last check and its write (the path still names the file: one renamed away or made
// read-only fails there), so the field recorded last may be the one whose write the error
// stopped. A field is known written once the correction went on past it (it recorded another
// field, or repainted), when the error is the sync's, or when it is the only field changed and
// the file was written to. Fields that held their value already are not written.
std::vector<header::FieldChange> FieldsWritten(const StoppedCorrection& correction);

// The error's own text, as the box has always shown it (header::ErrorBoxText); when the
// correction wrote fields before the error stopped it, followed by a sentence naming them
// ("La taille RIFF a été écrite avant l'erreur."): the file is then half repaired, which the
// error alone would not tell.
std::string ErrorBoxText(const std::string& error, const std::vector<header::FieldChange>& written);

}  // namespace windowlogic
