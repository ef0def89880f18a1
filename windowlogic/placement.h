#pragma once
// Where a window goes on its screen. It is drawn at a fixed place for a desktop of at least
// 1024 x 768; on a smaller screen, or one whose scaling leaves fewer pixels, that place would
// put its right and lower parts where nobody can reach them.

namespace windowlogic {

struct Box {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool operator==(const Box&) const = default;
};

// `window` is the window's outer rectangle at the place it asks for, the frame included when
// there is one; `work_area` is the part of its screen that taskbars, panels and docks leave
// free. A window that lies within the area keeps its place. Otherwise it keeps its size and
// moves as little as brings it whole into the area; along a side where it is larger than the
// area, it starts at the area's left or top edge, so the title bar and the file's controls stay
// reachable and only the bottom or right is cut. With no area known (empty), it stays where
// it asked to be.
Box PlaceOnWorkArea(const Box& window, const Box& work_area);

}  // namespace windowlogic
