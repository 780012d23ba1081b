/*
 * Carries a styled box through layout, prepaint and paint, passing each phase on to its children
 * under the box's text style. Layout stores the node that prepaint later hands to the
 * interactivity, so the phases must run in that order. Prepaint settles the scroll offset and
 * places the children, and paint refines the style before drawing from it. An area query tells how
 * far the painting may reach, or gives nothing when the box has to be painted regardless.
 */
#include "libs/ulvo-gui/div.h"

#include <algorithm>

#include "libs/ulvo-gui/window.h"

namespace ulvo_gui {

void Div::make_body() { body_ = std::make_unique<Body>(); }

void Div::make_interactivity() { body().interactivity = std::make_unique<Interactivity>(); }

// Static because `style()` returns a reference to it for a div that has no body yet.
const Style& Div::default_style() {
  static const Style style;
  return style;
}

layout::NodeId Div::request_layout(Window& window, App& app) {
  Body& b = body();
  return window.with_text_style(b.style.text, [&] {
    // Small trees are the common case: no allocation for up to 16 children.
    layout::NodeId inline_ids[16];
    std::vector<layout::NodeId> heap_ids;
    std::span<layout::NodeId> ids;
    if (b.children.size() <= 16) {
      for (std::size_t i = 0; i < b.children.size(); ++i) inline_ids[i] = b.children[i].request_layout(window, app);
      ids = std::span(inline_ids, b.children.size());
    } else {
      heap_ids.reserve(b.children.size());
      for (auto& child : b.children) heap_ids.push_back(child.request_layout(window, app));
      ids = heap_ids;
    }
    // `ids` points into the local arrays above, so it is good only until this lambda returns.
    b.node = window.request_layout(b.style, ids);
    return b.node;
  });
}

void Div::prepaint(Bounds bounds, Window& window, App& app) {
  Body& b = body();
  for (auto& hook : b.prepaint_hooks) hook(bounds, window, app);
  // A scroll container scrolls by the wheel whether or not anything else was asked of it.
  if (Interactivity::scrolls(b.style)) interactivity();
  Point scrolled =
      b.interactivity ? b.interactivity->begin_prepaint(bounds, b.id, b.style, b.node, window, app) : Point{};
  auto children = [&] {
    window.with_text_style(b.style.text, [&] {
      // The scroll offset shifts the children but not the box: an origin of (10, 20) scrolled by
      // (0, -30) puts them at (10, -10).
      window.with_absolute_element_offset(bounds.origin + scrolled, [&] {
        for (auto& child : b.children) child.prepaint(window, app);
      });
    });
  };
  if (b.clips()) window.with_content_mask(bounds, children);
  else children();
  // Runs after the children are prepainted and outside the content mask, closing what
  // `begin_prepaint` opened.
  if (b.interactivity) b.interactivity->end_prepaint(b.children, window, app);
}

std::optional<Bounds> Div::painted_area(Bounds bounds, Window&, App&) {
  const Body& b = body();
  if (b.interactivity && b.interactivity->calls_back_in_paint()) return std::nullopt;
  Bounds area = bounds;
  // Room for the shadow's spread and blur: spread 4 with blur 8 reaches 20 beyond the shifted box.
  // A negative spread counts as 0, so the estimate errs on the large side.
  for (const BoxShadow& shadow : b.style.shadows)
    area = area.united(bounds.offset(shadow.offset).inflated(std::max(shadow.spread, 0.0f) + 2 * shadow.blur));
  // A child that must paint unseen keeps its parent painting too, even one that clips it.
  bool clips = b.clips();
  for (const AnyElement& child : b.children) {
    auto painted = child.painted_area();
    if (!painted) return std::nullopt;
    if (!clips && !painted->empty()) area = area.united(*painted);
  }
  return area;
}

void Div::paint(Bounds bounds, Window& window, App& app) {
  Body& b = body();
  Style& style = b.style;
  // Has to come first, because opacity, radii, borders, text style and clipping below are read
  // from the refined style.
  if (b.interactivity) b.interactivity->refine(style, window, app);
  window.with_opacity(style.opacity, [&] {
    Corners<float> radii = window.corner_radii(style, bounds.size);
    if (!style.shadows.empty()) window.paint_shadows(bounds, radii, style.shadows);
    const auto& border = style.layout.border;
    Sides<float> widths{window.to_px(border.top), window.to_px(border.right), window.to_px(border.bottom),
                        window.to_px(border.left)};
    // A box with neither a background nor a visible border draws no quad.
    if (style.background || style.border_color.a > 0)
      window.paint_quad(Quad{bounds, radii, style.background, widths, style.border_color});
    auto children = [&] {
      window.with_text_style(style.text, [&] {
        for (auto& child : b.children) child.paint(window, app);
      });
    };
    // Only the children are masked; the shadows, which reach past the bounds, are painted before
    // the mask applies.
    if (b.clips()) window.with_content_mask(bounds, children);
    else children();
  });
}

}  // namespace ulvo_gui
