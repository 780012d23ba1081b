#pragma once
// Views: an entity whose state renders to an element tree. `T` has
//   SomeElement render(Window& window, Context<T>& cx);
// and `view(entity)` makes the element that renders it in place; a window's root is an AnyView.
// A window that rendered a view draws again when the view's entity notifies.

#include "libs/ulvo-gui/app.h"
#include "libs/ulvo-gui/element.h"
#include "libs/ulvo-gui/window.h"

namespace ulvo_gui {

template <class T>
class ViewElement : public Element {
 public:
  explicit ViewElement(Entity<T> entity) : entity_(std::move(entity)) {}

  layout::NodeId request_layout(Window& window, App& app) override {
    window.rendered(entity_.id());
    child_ = app.update(entity_, [&](T& state, Context<T>& cx) { return into_any(state.render(window, cx)); });
    return child_.request_layout(window, app);
  }
  void prepaint(Bounds, Window& window, App& app) override { child_.prepaint(window, app); }
  void paint(Bounds, Window& window, App& app) override { child_.paint(window, app); }
  std::optional<Bounds> painted_area(Bounds, Window&, App&) override { return child_.painted_area(); }

 private:
  Entity<T> entity_;
  AnyElement child_;
};

template <class T>
ViewElement<T> view(Entity<T> entity) {
  return ViewElement<T>(std::move(entity));
}

template <class T>
AnyView::AnyView(Entity<T> entity)
    : entity_(std::move(entity)), render_([](const AnyEntity& any, Window&, App&) {
        return AnyElement(ViewElement<T>(Entity<T>(any.control())));
      }) {}

}  // namespace ulvo_gui
