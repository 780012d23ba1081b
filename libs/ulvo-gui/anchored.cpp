#include "libs/ulvo-gui/anchored.h"

#include <algorithm>

#include "libs/ulvo-gui/window.h"

namespace ulvo_gui {

layout::NodeId Anchored::request_layout(Window& window, App&) {
  // The children are laid out as roots in prepaint, at their own size, wherever this stands.
  Style style;
  style.layout.position = layout::Position::Absolute;
  return window.request_layout(style, {});
}

void Anchored::prepaint(Bounds bounds, Window& window, App& app) {
  // Stacked in a column: the box they make together is what the corner places.
  float width = 0, height = 0;
  std::vector<Size> sizes;
  for (auto& child : children_) {
    sizes.push_back(child.layout_as_root({}, window, app));
    width = std::max(width, sizes.back().width);
    height += sizes.back().height;
  }
  Point place = position_.value_or(bounds.origin);
  if (corner_ == Corner::TopRight || corner_ == Corner::BottomRight) place.x -= width;
  if (corner_ == Corner::BottomLeft || corner_ == Corner::BottomRight) place.y -= height;
  Size viewport = window.viewport_size();
  place.x = std::max(0.0f, std::min(place.x, viewport.width - width));
  place.y = std::max(0.0f, std::min(place.y, viewport.height - height));
  for (std::size_t i = 0; i < children_.size(); ++i) {
    children_[i].prepaint_at(place, window, app);
    place.y += sizes[i].height;
  }
}

void Anchored::paint(Bounds, Window& window, App& app) {
  for (auto& child : children_) child.paint(window, app);
}

}  // namespace ulvo_gui
