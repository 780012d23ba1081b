#include "components/src/primitives/layer.h"

#include <algorithm>

#include "libs/ulvo-base/panic.h"
#include "libs/ulvo-gui/interaction.h"
#include "libs/ulvo-gui/window.h"

namespace ulvo_components::primitives::layer {

using ulvo_gui::App;
using ulvo_gui::Bounds;
using ulvo_gui::Window;

namespace {

// One list per layer that is laying out or preparing its child. Touched only for one push, pop
// or append at a time: children push and pop their own lists while they run.
thread_local std::vector<std::vector<RaisedEntry>> layer_stack;

std::vector<RaisedEntry> pop_list() {
  if (layer_stack.empty()) ulvo_base::fatal("a layer pops what it pushed");
  std::vector<RaisedEntry> top = std::move(layer_stack.back());
  layer_stack.pop_back();
  return top;
}

}  // namespace

ulvo_gui::layout::NodeId Layer::request_layout(Window& window, App& app) {
  // Nothing is collected during layout: the list only tells raised elements they are nested.
  layer_stack.emplace_back();
  auto node = child_.request_layout(window, app);
  pop_list();
  return node;
}

void Layer::prepaint(Bounds, Window& window, App& app) {
  layer_stack.emplace_back();
  child_.prepaint(window, app);
  std::vector<RaisedEntry> entries = pop_list();
  std::stable_sort(entries.begin(), entries.end(),
                   [](const RaisedEntry& a, const RaisedEntry& b) { return a.priority < b.priority; });
  kept_.clear();
  for (RaisedEntry& entry : entries) {
    window.with_id(entry.id, [&] {
      ulvo_gui::with_dispatch_parent(window, entry.dispatch_parent, [&] {
        ulvo_gui::Size room = window.viewport_size();
        entry.content.layout_as_root({room.width, room.height}, window, app);
        entry.content.prepaint_at(entry.origin, window, app);
      });
    });
    kept_.emplace_back(entry.id, std::move(entry.content));
  }
}

void Layer::paint(Bounds, Window& window, App& app) {
  child_.paint(window, app);
  for (auto& [id, content] : kept_) window.with_id(id, [&] { content.paint(window, app); });
}

ulvo_gui::layout::NodeId Raised::request_layout(Window& window, App& app) {
  nested_ = !layer_stack.empty();
  if (nested_) {
    // A leaf out of the flow: the siblings lay out as if it were absent.
    ulvo_gui::Style style;
    style.layout.position = ulvo_gui::layout::Position::Absolute;
    return window.request_layout(style, {});
  }
  if (!content_) ulvo_base::fatal("a raised element lays out once");
  return content_.request_layout(window, app);
}

void Raised::prepaint(Bounds bounds, Window& window, App&) {
  if (!content_) ulvo_base::fatal("a raised element prepaints once");
  ulvo_gui::AnyElement content = std::move(content_);
  content_ = ulvo_gui::AnyElement();
  if (nested_) {
    if (layer_stack.empty()) ulvo_base::fatal("a nested element prepaints in its layer");
    layer_stack.back().push_back(
        {id_, std::move(content), bounds.origin, priority_, ulvo_gui::frame_dispatch_tree(window).current()});
    return;
  }
  // Laid out in the flow: its bounds are relative to the offset its parent gave it.
  window.defer_draw(std::move(content), window.element_offset(), priority_);
}

}  // namespace ulvo_components::primitives::layer
