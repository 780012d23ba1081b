/*
 * Drives one owned element through its phases, keeping the node, bounds and painted area that each
 * phase hands to the next. An ordinary element goes through request_layout, prepaint and paint;
 * one laid out as a root uses layout_as_root and prepaint_at before paint, and both routes meet in
 * prepaint_in. Preparing before layout is fatal, while painting an element that was never prepared
 * does nothing.
 */
#include "libs/ulvo-gui/element.h"

#include "libs/ulvo-base/panic.h"
#include "libs/ulvo-gui/window.h"

namespace ulvo_gui {

layout::NodeId AnyElement::request_layout(Window& window, App& app) {
  if (!element_) ulvo_base::fatal("an empty element was laid out");
  auto id = element_->id();
  window.begin_element_layout(id);
  // The destructor closes the layout scope on every way out, including an exception from the
  // element's request_layout.
  struct End {
    Window& window;
    ~End() { window.end_element_layout(); }
  } end{window};
  node_ = id ? window.with_id(*id, [&] { return element_->request_layout(window, app); })
             : element_->request_layout(window, app);
  laid_out_ = true;
  return node_;
}

void AnyElement::prepaint(Window& window, App& app) {
  if (!laid_out_) ulvo_base::fatal("an element was prepared before its layout");
  if (!window.layout_tree().visible(node_)) return;
  prepaint_in(window.layout_bounds(node_), window, app);
}

void AnyElement::prepaint_in(Bounds bounds, Window& window, App& app) {
  bounds_ = bounds;
  prepainted_ = true;
  if (auto id = element_->id()) {
    window.record_bounds(*id, bounds);
    window.with_id(*id, [&] { element_->prepaint(bounds, window, app); });
  } else {
    element_->prepaint(bounds, window, app);
  }
  painted_ = element_->painted_area(bounds, window, app);
}

void AnyElement::paint(Window& window, App& app) {
  if (!prepainted_) return;  // never prepared (hidden, or taken by a layer)
  if (painted_ && painted_->intersect(window.content_mask()).empty()) return;  // nothing of it shows
  if (auto id = element_->id()) window.with_id(*id, [&] { element_->paint(bounds_, window, app); });
  else element_->paint(bounds_, window, app);
}

Size AnyElement::layout_as_root(AvailableSize available, Window& window, App& app) {
  request_layout(window, app);
  using layout::AvailableSpace;
  // An absent dimension becomes max-content: a width of 300 with no height fixes the width and
  // lets the content decide the height.
  auto space = [](std::optional<float> v) {
    return v ? AvailableSpace::definite(*v) : AvailableSpace::max_content();
  };
  layout::LayoutParams params;
  params.rem_size = window.rem_size();
  params.scale_factor = window.scale_factor();
  window.layout_tree().compute_layout(node_, {space(available.width), space(available.height)}, params);
  auto b = window.layout_tree().bounds(node_);
  return {b.width, b.height};
}

void AnyElement::prepaint_at(Point origin, Window& window, App& app) {
  if (!laid_out_) ulvo_base::fatal("an element was prepared before its layout");
  auto b = window.layout_tree().bounds(node_);
  Bounds bounds{origin, {b.width, b.height}};
  // The offset covers the whole subtree, because descendants prepared through prepaint are placed
  // relative to it.
  window.with_absolute_element_offset(origin, [&] { prepaint_in(bounds, window, app); });
}

}  // namespace ulvo_gui
