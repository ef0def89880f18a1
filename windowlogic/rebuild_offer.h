#pragma once
// The words of the offer to rebuild a header that is gone, which "Corriger un fichier" makes
// after its "Fichier non-RIFF" box when the file's bytes read as audio. Both windows show them.

namespace windowlogic::rebuild_offer {

// The question box: the window's title, the question icon, the two buttons.
inline constexpr const char* kQuestion =
    "Reconstruire l'en-tête d'après un enregistrement du même appareil ?";
inline constexpr const char* kChooseButton = "Choisir l'enregistrement…";
inline constexpr const char* kCancelButton = "Annuler";

// The open-file dialog's title when it asks for the reference recording.
inline constexpr const char* kDialogTitle = "Enregistrement du même appareil";

}  // namespace windowlogic::rebuild_offer
