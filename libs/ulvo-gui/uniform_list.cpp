#include "libs/ulvo-gui/uniform_list.h"

#include <algorithm>
#include <cmath>

namespace ulvo_gui {

RowRange visible_rows(float offset, float viewport_height, float row_height, std::size_t count) {
  if (count == 0 || row_height <= 0 || viewport_height <= 0) return {};
  double top = std::max(0.0, -static_cast<double>(offset));
  auto first = static_cast<std::size_t>(std::floor(top / row_height));
  auto last = static_cast<std::size_t>(std::ceil((top + viewport_height) / row_height));
  first = std::min(first, count);
  last = std::clamp(last, first, count);
  return {first, last};
}

float reveal_row(float offset, float viewport_height, float row_height, std::size_t count, std::size_t index,
                 ScrollStrategy strategy) {
  if (count == 0 || row_height <= 0) return offset;
  index = std::min(index, count - 1);
  double top = static_cast<double>(index) * row_height;
  double bottom = top + row_height;
  double visible_top = -static_cast<double>(offset);
  if (top >= visible_top && bottom <= visible_top + viewport_height) return offset;
  double scrolled = 0;
  switch (strategy) {
    case ScrollStrategy::Top:
      scrolled = top;
      break;
    case ScrollStrategy::Center:
      scrolled = top + row_height / 2.0 - viewport_height / 2.0;
      break;
    case ScrollStrategy::Bottom:
      scrolled = bottom - viewport_height;
      break;
  }
  double max = std::max(0.0, static_cast<double>(count) * row_height - viewport_height);
  return static_cast<float>(-std::clamp(scrolled, 0.0, max));
}

}  // namespace ulvo_gui
