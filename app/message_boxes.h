#pragma once
// The window's message boxes, all modal. The two error boxes carry the error icon and one "OK"
// button that Enter and Escape both press; the offer to rebuild asks a question.

class QString;
class QWidget;

namespace app {

// The program's own error dialog: title "Erreur", the text exactly as given.
void ShowErrorKindDialog(QWidget* parent, const QString& text);

// The application's default error box for an error that left a command: the title of the
// parent's window ("Création header wave"), the text exactly as given
// (windowlogic::ErrorBoxText words it).
void ShowDefaultErrorBox(QWidget* parent, const QString& text);

// The offer to rebuild a header that is gone: the window's title, the question icon, the text,
// and the buttons "Choisir l'enregistrement…" (Enter) and "Annuler" (Escape). True for the first.
bool AskRebuildBox(QWidget* parent, const QString& text);

}  // namespace app
