#include "libs/ulvo-gui/svg.h"

#include "libs/ulvo-gui/window.h"

namespace ulvo_gui {

layout::NodeId Svg::request_layout(Window& window, App&) { return window.request_layout(style_, {}); }

void Svg::paint(Bounds bounds, Window& window, App&) {
  if (path_.empty()) return;
  // The text colour as painted, so that a hover or group-hover style of a parent tints it.
  window.paint_svg(SvgPrimitive{bounds, path_, color_.value_or(window.text_style().color), scale_, rotation_});
}

}  // namespace ulvo_gui
