#pragma once
// Scroll handles: the scroll position of a scrolling element, shared between the element (which
// records its viewport, content and children every frame) and its owner (which reads the
// position and moves it). The offset is where the content's origin lies relative to the
// viewport's: zero at the start, negative once scrolled (-120 on y: 120 pixels scrolled down).
// It stays between the end of the content and its start.

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "libs/ulvo-gui/geometry.h"

namespace ulvo_gui {

class ScrollHandle {
 public:
  ScrollHandle();

  Point offset() const { return state_->offset; }
  // Sets the offset, kept within the content once its size is known; true when it changed.
  bool set_offset(Point offset) const;
  // Scrolls by a wheel delta (positive y: towards the end); true when the offset changed.
  bool scroll_by(Point delta) const;

  // The viewport's bounds (window coordinates) and the content size of the last frame.
  Bounds bounds() const { return state_->viewport; }
  Size content_size() const { return state_->content; }
  // How far the content can scroll: 0 where it fits.
  Size max_scroll() const;

  // The bounds of the element's children in the last frame, relative to the unscrolled content.
  std::optional<Bounds> child_bounds(std::size_t index) const;
  // Scrolls as little as brings the child wholly into view (its start edge first where it does
  // not fit); nothing when it is in view or unknown. True when the offset changed.
  bool scroll_to_child(std::size_t index) const;

  // The scrolling element records its viewport and content size before it prepares its children
  // (which clamps the offset to them), and its children's bounds after.
  void record_frame(Bounds viewport, Size content) const;
  void record_children(std::vector<Bounds> children) const;

  bool operator==(const ScrollHandle& other) const { return state_ == other.state_; }

 private:
  struct State {
    Point offset;
    Bounds viewport;
    Size content;
    bool measured = false;
    std::vector<Bounds> children;
  };
  Point clamped(Point offset) const;

  std::shared_ptr<State> state_;
};

}  // namespace ulvo_gui
