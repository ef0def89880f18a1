#include "app/window_placement.h"

#include <algorithm>

namespace app {
namespace {

// One axis: the start that keeps [start, start + length) within [area, area + area_length),
// nearest to `start`; the area's start when the length does not fit.
int FitAxis(int start, int length, int area, int area_length) {
  if (length >= area_length) return area;
  return std::clamp(start, area, area + area_length - length);
}

}  // namespace

QRect PlaceOnScreen(const QRect& frame, const QRect& available) {
  if (available.isEmpty()) return frame;  // no screen known: nothing to fit into
  QRect placed = frame;
  placed.moveTo(FitAxis(frame.x(), frame.width(), available.x(), available.width()),
                FitAxis(frame.y(), frame.height(), available.y(), available.height()));
  return placed;
}

}  // namespace app
