#pragma once
// A canvas: an element whose prepaint callback sees its bounds (to measure, or to keep what it
// learnt in an entity) and whose paint callback paints, given what prepaint returned.
//
//   canvas([](Bounds b, Window& w, App& app) { return b.size.width; },
//          [](Bounds b, float& width, Window& w, App& app) { w.paint_quad(…); }).size_full()
//   probe([](Bounds b, Window& w, App& app) { … })   // measures its parent, paints nothing

#include <functional>
#include <optional>
#include <utility>

#include "libs/ulvo-gui/element.h"
#include "libs/ulvo-gui/style.h"
#include "libs/ulvo-gui/window.h"

namespace ulvo_gui {

template <class State>
class Canvas : public Element, public Styled<Canvas<State>> {
 public:
  using Prepaint = std::function<State(Bounds, Window&, App&)>;
  using Paint = std::function<void(Bounds, State&, Window&, App&)>;
  Canvas(Prepaint prepaint, Paint paint) : prepaint_(std::move(prepaint)), paint_(std::move(paint)) {}

  Style& style() { return style_; }
  layout::NodeId request_layout(Window& window, App&) override { return window.request_layout(style_, {}); }
  void prepaint(Bounds bounds, Window& window, App& app) override { state_ = prepaint_(bounds, window, app); }
  void paint(Bounds bounds, Window& window, App& app) override {
    if (state_) paint_(bounds, *state_, window, app);
  }

 private:
  Style style_;
  Prepaint prepaint_;
  Paint paint_;
  std::optional<State> state_;
};

template <class P, class F>
auto canvas(P prepaint, F paint) {
  using State = std::invoke_result_t<P&, Bounds, Window&, App&>;
  return Canvas<State>(std::move(prepaint), std::move(paint));
}

// A canvas that paints nothing and covers its parent (placed absolutely at its top left, at its
// full size), so that `measure(bounds, window, app)` learns the parent's bounds at every prepaint.
template <class F>
Canvas<int> probe(F measure) {
  return Canvas<int>(
             [measure = std::move(measure)](Bounds bounds, Window& window, App& app) mutable {
               measure(bounds, window, app);
               return 0;
             },
             [](Bounds, int&, Window&, App&) {})
      .absolute()
      .top(px(0))
      .left(px(0))
      .size_full();
}

}  // namespace ulvo_gui
