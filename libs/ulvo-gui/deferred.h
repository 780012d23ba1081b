#pragma once
// Deferred drawing: the child takes its place in the layout where it stands, but is prepared and
// painted after the whole tree, above everything, ordered by priority and then by document order.

#include "libs/ulvo-gui/element.h"

namespace ulvo_gui {

class Deferred : public Element {
 public:
  explicit Deferred(AnyElement child) : child_(std::move(child)) {}
  Deferred priority(std::uint64_t priority) && {
    priority_ = priority;
    return std::move(*this);
  }

  layout::NodeId request_layout(Window& window, App& app) override { return child_.request_layout(window, app); }
  void prepaint(Bounds bounds, Window& window, App& app) override;

 private:
  AnyElement child_;
  std::uint64_t priority_ = 0;
};

template <class C>
Deferred deferred(C&& child) {
  return Deferred(into_any(std::forward<C>(child)));
}

}  // namespace ulvo_gui
