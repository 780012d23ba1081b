#include "libs/ulvo-gui/div.h"

#include "libs/ulvo-gui/window.h"

namespace ulvo_gui {

layout::NodeId Div::request_layout(Window& window, App& app) {
  return window.with_text_style(style_.text, [&] {
    // Small trees are the common case: no allocation for up to 16 children.
    layout::NodeId inline_ids[16];
    std::vector<layout::NodeId> heap_ids;
    std::span<layout::NodeId> ids;
    if (children_.size() <= 16) {
      for (std::size_t i = 0; i < children_.size(); ++i) inline_ids[i] = children_[i].request_layout(window, app);
      ids = std::span(inline_ids, children_.size());
    } else {
      heap_ids.reserve(children_.size());
      for (auto& child : children_) heap_ids.push_back(child.request_layout(window, app));
      ids = heap_ids;
    }
    node_ = window.request_layout(style_, ids);
    return node_;
  });
}

void Div::prepaint(Bounds bounds, Window& window, App& app) {
  for (auto& hook : prepaint_hooks_) hook(bounds, window, app);
  // A scroll container scrolls by the wheel whether or not anything else was asked of it.
  if (Interactivity::scrolls(style_)) interactivity();
  Point scrolled = interactivity_ ? interactivity_->begin_prepaint(bounds, id_, style_, node_, window, app) : Point{};
  auto children = [&] {
    window.with_text_style(style_.text, [&] {
      window.with_absolute_element_offset(bounds.origin + scrolled, [&] {
        for (auto& child : children_) child.prepaint(window, app);
      });
    });
  };
  if (clips()) window.with_content_mask(bounds, children);
  else children();
  if (interactivity_) interactivity_->end_prepaint(children_, window, app);
}

void Div::paint(Bounds bounds, Window& window, App& app) {
  if (interactivity_) interactivity_->refine(style_, window, app);
  window.with_opacity(style_.opacity, [&] {
    Corners<float> radii = window.corner_radii(style_, bounds.size);
    if (!style_.shadows.empty()) window.paint_shadows(bounds, radii, style_.shadows);
    const auto& border = style_.layout.border;
    Sides<float> widths{window.to_px(border.top), window.to_px(border.right), window.to_px(border.bottom),
                        window.to_px(border.left)};
    if (style_.background || style_.border_color.a > 0)
      window.paint_quad(Quad{bounds, radii, style_.background, widths, style_.border_color});
    auto children = [&] {
      window.with_text_style(style_.text, [&] {
        for (auto& child : children_) child.paint(window, app);
      });
    };
    if (clips()) window.with_content_mask(bounds, children);
    else children();
  });
}

}  // namespace ulvo_gui
