#pragma once
// Where the window goes on a screen. It is drawn at a fixed place for a desktop of at least
// 1024 x 768; on a smaller screen, or one whose scaling leaves fewer logical pixels, that place
// would put its right and lower parts where nobody can reach them.

#include <QRect>

namespace app {

// `frame` is the window's outer rectangle at the place it asks for, the window manager's frame
// included when there is one; `available` is the part of its screen that panels and docks leave
// free. A frame that lies within `available` keeps its place. Otherwise it keeps its size and
// moves as little as brings it whole into `available`; along a side where it is larger than
// `available`, it starts at the area's left or top edge, so the title bar and the file's
// controls stay reachable and only the bottom or right is cut.
QRect PlaceOnScreen(const QRect& frame, const QRect& available);

}  // namespace app
