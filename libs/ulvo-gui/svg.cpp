#include "libs/ulvo-gui/svg.h"

#include "libs/ulvo-gui/window.h"

namespace ulvo_gui {

layout::NodeId Svg::request_layout(Window& window, App&) {
  inherited_ = window.text_style().color;
  return window.request_layout(style_, {});
}

void Svg::paint(Bounds bounds, Window& window, App&) {
  if (path_.empty()) return;
  window.paint_svg(SvgPrimitive{bounds, path_, color_.value_or(inherited_), scale_, rotation_});
}

}  // namespace ulvo_gui
