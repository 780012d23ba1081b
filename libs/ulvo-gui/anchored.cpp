#include "libs/ulvo-gui/anchored.h"

#include <algorithm>

#include "libs/ulvo-gui/window.h"

namespace ulvo_gui {

layout::NodeId Anchored::request_layout(Window& window, App& app) {
  std::vector<layout::NodeId> ids;
  for (auto& child : children_) ids.push_back(child.request_layout(window, app));
  Style style;
  style.layout.position = layout::Position::Absolute;
  return window.request_layout(style, ids);
}

void Anchored::prepaint(Bounds bounds, Window& window, App& app) {
  // The children's box, relative to this element's origin.
  float left = 0, top = 0, right = 0, bottom = 0;
  bool first = true;
  for (auto& child : children_) {
    auto b = window.layout_tree().bounds(child.node());
    if (first) left = b.x, top = b.y, right = b.x + b.width, bottom = b.y + b.height;
    left = std::min(left, b.x), top = std::min(top, b.y);
    right = std::max(right, b.x + b.width), bottom = std::max(bottom, b.y + b.height);
    first = false;
  }
  float width = right - left, height = bottom - top;
  Point anchor = position_.value_or(bounds.origin);
  Point place = anchor;
  if (corner_ == Corner::TopRight || corner_ == Corner::BottomRight) place.x -= width;
  if (corner_ == Corner::BottomLeft || corner_ == Corner::BottomRight) place.y -= height;
  Size viewport = window.viewport_size();
  place.x = std::max(0.0f, std::min(place.x, viewport.width - width));
  place.y = std::max(0.0f, std::min(place.y, viewport.height - height));
  window.with_absolute_element_offset({place.x - left, place.y - top}, [&] {
    for (auto& child : children_) child.prepaint(window, app);
  });
}

void Anchored::paint(Bounds, Window& window, App& app) {
  for (auto& child : children_) child.paint(window, app);
}

}  // namespace ulvo_gui
