#pragma once
// Anchored content: children placed with one corner at a window point (the current element
// offset by default) and shifted back inside the window where they would stick out. It takes
// no room in its parent's flow.

#include <vector>

#include "libs/ulvo-gui/element.h"
#include "libs/ulvo-gui/geometry.h"

namespace ulvo_gui {

class Anchored : public Element {
 public:
  Anchored corner(Corner corner) && {
    corner_ = corner;
    return std::move(*this);
  }
  // The window point the corner goes to.
  Anchored position(Point point) && {
    position_ = point;
    return std::move(*this);
  }
  template <class C>
  Anchored child(C&& child) && {
    children_.push_back(into_any(std::forward<C>(child)));
    return std::move(*this);
  }

  layout::NodeId request_layout(Window& window, App& app) override;
  void prepaint(Bounds bounds, Window& window, App& app) override;
  void paint(Bounds bounds, Window& window, App& app) override;

 private:
  Corner corner_ = Corner::TopLeft;
  std::optional<Point> position_;
  std::vector<AnyElement> children_;
};

inline Anchored anchored() { return Anchored(); }

}  // namespace ulvo_gui
