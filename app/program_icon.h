#pragma once
// The program's own icon, and the name under which the desktop knows the program: its desktop
// entry, icon and metadata are all named by this reverse-DNS id.

#include <QIcon>
#include <QString>

namespace app {

inline const QString kDesktopId = QStringLiteral(WAVHEADER_APP_ID);

// The icon rendered from the program's drawing at each size the window system may ask for.
QIcon ProgramIcon();

}  // namespace app
