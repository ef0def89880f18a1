#include "windowlogic/placement.h"

#include <algorithm>

namespace windowlogic {
namespace {

// One axis: the start that keeps [start, start + length) within [area, area + area_length),
// nearest to `start`; the area's start when the length does not fit.
int FitAxis(int start, int length, int area, int area_length) {
  if (length >= area_length) return area;
  return std::clamp(start, area, area + area_length - length);
}

}  // namespace

Box PlaceOnWorkArea(const Box& window, const Box& work_area) {
  if (work_area.width <= 0 || work_area.height <= 0) return window;  // no screen known
  Box placed = window;
  placed.left = FitAxis(window.left, window.width, work_area.left, work_area.width);
  placed.top = FitAxis(window.top, window.height, work_area.top, work_area.height);
  return placed;
}

}  // namespace windowlogic
