#include "app/program_icon.h"

#include <QDir>
#include <QFileInfo>

namespace app {

QIcon ProgramIcon() {
  // Rendered from the drawing at build time, a file per size, into the program's resources:
  // no image plugin is needed to read them. Each file's own size tells the icon where it fits.
  QIcon icon;
  for (const QFileInfo& file : QDir(QStringLiteral(":/icons")).entryInfoList(QDir::Files))
    icon.addFile(file.filePath());
  return icon;
}

}  // namespace app
