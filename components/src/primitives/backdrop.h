#pragma once
// A dimmed scrim over the whole window with content placed on it (centred, or against one
// edge), raised above the rest of the window; a press on the scrim can dismiss it, a press on
// the content never reaches the scrim.
//
//   Backdrop(ElementId(id, "scrim")).on_dismiss(close).child(card)

#include <cstdint>
#include <functional>
#include <vector>

#include "components/src/component.h"
#include "libs/ulvo-gui/element.h"

namespace ulvo_components::primitives::backdrop {

enum class BackdropPlacement : std::uint8_t { Center = 0, Left = 1, Right = 2, Top = 3, Bottom = 4 };

class Backdrop : public component::Component<Backdrop> {
 public:
  explicit Backdrop(ulvo_gui::ElementId id) : id_(id) {}

  // Called when the scrim is pressed; without it presses on the scrim do nothing.
  Backdrop on_dismiss(std::function<void(ulvo_gui::Window&, ulvo_gui::App&)> fn) && {
    on_dismiss_ = std::move(fn);
    return std::move(*this);
  }
  template <class C>
  Backdrop child(C&& child) && {
    children_.push_back(ulvo_gui::into_any(std::forward<C>(child)));
    return std::move(*this);
  }
  Backdrop placement(BackdropPlacement placement) && {
    placement_ = placement;
    return std::move(*this);
  }
  // The raised stage's priority (0 by default).
  Backdrop priority(std::uint64_t priority) && {
    priority_ = priority;
    return std::move(*this);
  }

 protected:
  ulvo_gui::AnyElement render(ulvo_gui::Window& window, ulvo_gui::App& app) override;

 private:
  ulvo_gui::ElementId id_;
  std::function<void(ulvo_gui::Window&, ulvo_gui::App&)> on_dismiss_;
  std::vector<ulvo_gui::AnyElement> children_;
  BackdropPlacement placement_ = BackdropPlacement::Center;
  std::uint64_t priority_ = 0;
};

}  // namespace ulvo_components::primitives::backdrop
