#pragma once
// Components of the library that build their element tree when they are laid out, because what
// they show follows from app state (the theme above all) that a plain value cannot reach when it
// is made. The tree is built once per frame, in the layout phase, and then driven like a child.
//
//   class Badge : public Component<Badge> {
//     ulvo_gui::AnyElement render(ulvo_gui::Window& window, ulvo_gui::App& app) override;
//   };

#include <optional>
#include <utility>

#include "libs/ulvo-gui/element.h"

namespace ulvo_components::component {

template <class Self>
class Component : public ulvo_gui::Element {
 public:
  // The id of the component's outermost box (bounds are recorded under it).
  Self id(ulvo_gui::ElementId id) && {
    id_ = id;
    return static_cast<Self&&>(*this);
  }

  std::optional<ulvo_gui::ElementId> id() const override { return id_; }

  ulvo_gui::layout::NodeId request_layout(ulvo_gui::Window& window, ulvo_gui::App& app) override {
    tree_ = render(window, app);
    return tree_.request_layout(window, app);
  }
  void prepaint(ulvo_gui::Bounds, ulvo_gui::Window& window, ulvo_gui::App& app) override {
    tree_.prepaint(window, app);
  }
  void paint(ulvo_gui::Bounds, ulvo_gui::Window& window, ulvo_gui::App& app) override {
    tree_.paint(window, app);
  }
  std::optional<ulvo_gui::Bounds> painted_area(ulvo_gui::Bounds, ulvo_gui::Window&, ulvo_gui::App&) override {
    return tree_.painted_area();
  }

 protected:
  // The component's element tree for this frame.
  virtual ulvo_gui::AnyElement render(ulvo_gui::Window& window, ulvo_gui::App& app) = 0;

  // The body of a chained setter: stores `value` in one of the component's fields and hands the
  // component on, as in `Badge label(std::string text) && { return set(label_, std::move(text)); }`.
  template <class T, class V>
  Self set(T& field, V value) {
    field = std::move(value);
    return static_cast<Self&&>(*this);
  }

 private:
  std::optional<ulvo_gui::ElementId> id_;
  ulvo_gui::AnyElement tree_;
};

}  // namespace ulvo_components::component
