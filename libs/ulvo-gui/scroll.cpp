/*
 * Keeps a scroll position within the range that the last recorded frame allows. Every change of
 * the offset runs through clamped, whether it comes from set_offset, a wheel delta, a jump to a
 * child or a new frame's sizes. The handle's methods are const yet change the state, which copies
 * of a handle share.
 */
#include "libs/ulvo-gui/scroll.h"

#include <algorithm>

namespace ulvo_gui {

ScrollHandle::ScrollHandle() : state_(std::make_shared<State>()) {}

Size ScrollHandle::max_scroll() const {
  return {std::max(0.0f, state_->content.width - state_->viewport.size.width),
          std::max(0.0f, state_->content.height - state_->viewport.size.height)};
}

Point ScrollHandle::clamped(Point offset) const {
  // Before the first recorded frame only the start is known, so an offset of -500 is kept;
  // record_frame later cuts it to -100 for 300 of content in a 200 viewport.
  if (!state_->measured) return {std::min(offset.x, 0.0f), std::min(offset.y, 0.0f)};
  auto max = max_scroll();
  return {std::clamp(offset.x, -max.width, 0.0f), std::clamp(offset.y, -max.height, 0.0f)};
}

bool ScrollHandle::set_offset(Point offset) const {
  auto next = clamped(offset);
  if (next == state_->offset) return false;
  state_->offset = next;
  return true;
}

bool ScrollHandle::scroll_by(Point delta) const { return set_offset(state_->offset - delta); }

std::optional<Bounds> ScrollHandle::child_bounds(std::size_t index) const {
  if (index >= state_->children.size()) return std::nullopt;
  return state_->children[index];
}

namespace {
// The offset on one axis that brings [start, end) into a viewport of `extent`.
float reveal(float offset, float start, float end, float extent) {
  float visible_start = -offset, visible_end = -offset + extent;
  // A child at 250 to 300 in a 200 viewport gives -(300 - 200) = -100.
  if (start < visible_start || end - start > extent) return -start;
  if (end > visible_end) return -(end - extent);
  return offset;
}
}  // namespace

bool ScrollHandle::scroll_to_child(std::size_t index) const {
  auto child = child_bounds(index);
  if (!child) return false;
  auto size = state_->viewport.size;
  Point next{reveal(state_->offset.x, child->left(), child->right(), size.width),
             reveal(state_->offset.y, child->top(), child->bottom(), size.height)};
  return set_offset(next);
}

void ScrollHandle::record_frame(Bounds viewport, Size content) const {
  state_->viewport = viewport;
  state_->content = content;
  // Must precede the clamp, which otherwise ignores the sizes just stored.
  state_->measured = true;
  state_->offset = clamped(state_->offset);
}

void ScrollHandle::record_children(std::vector<Bounds> children) const { state_->children = std::move(children); }

}  // namespace ulvo_gui
