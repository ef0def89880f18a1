#pragma once
// The window's two kinds of message box. Both are modal and carry the error icon and one "OK"
// button that Enter and Escape both press.

class QString;
class QWidget;

namespace app {

// The program's own error dialog: title "Erreur", the text exactly as given.
void ShowErrorKindDialog(QWidget* parent, const QString& text);

// The application's default error box for an error that left a command: the title of the
// parent's window ("Création header wave"), the text exactly as given
// (windowlogic::ErrorBoxText words it).
void ShowDefaultErrorBox(QWidget* parent, const QString& text);

}  // namespace app
