#pragma once
// What a drag over the window carries, as the file to work on.

#include <QMimeData>
#include <QString>

#include <optional>

namespace app {

// The first dragged item when it names a file on this machine; nothing for a folder, a remote
// item or anything other than items, which the window refuses. A file that does not exist is
// taken, as the open-file dialog takes a typed name.
std::optional<QString> DroppedFile(const QMimeData& data);

}  // namespace app
