#pragma once
// Drag and drop inside the application. A drag carries a payload of one C++ type; drop targets
// name the type they take, and only a drag of that type is offered to them (their drag-over
// style shows, their drop handler runs). One drag at a time, app-wide: it starts when the
// pointer, pressed on a drag source, has moved `drag_threshold` pixels, and ends at the release.

#include <functional>
#include <memory>
#include <optional>
#include <typeindex>

#include "libs/ulvo-gui/element.h"
#include "libs/ulvo-gui/geometry.h"
#include "libs/ulvo-gui/hitbox.h"
#include "libs/ulvo-gui/pointer.h"

namespace ulvo_gui {

class App;

inline constexpr float drag_threshold = 3;

class AnyDrag {
 public:
  template <class T>
  static AnyDrag of(T payload) {
    AnyDrag drag;
    drag.payload_ = std::make_shared<const T>(std::move(payload));
    drag.type_ = typeid(T);
    return drag;
  }

  std::type_index type() const { return type_; }
  template <class T>
  bool holds() const {
    return type_ == std::type_index(typeid(T));
  }
  // The payload when it is a T, else null.
  template <class T>
  const T* payload() const {
    return holds<T>() ? static_cast<const T*>(payload_.get()) : nullptr;
  }

  // Where the pointer is, and where it took the dragged element (relative to the element's
  // top-left corner, so the ghost follows the pointer at the same place).
  Point position;
  Point grab_offset;
  // Drawn under the pointer while the drag lasts (none: nothing is drawn).
  AnyView ghost;

 private:
  AnyDrag() : type_(typeid(void)) {}
  std::shared_ptr<const void> payload_;
  std::type_index type_;
};

// The app's drag in progress.
const AnyDrag* active_drag(App& app);
void start_drag(App& app, AnyDrag drag);
// Moves the drag's pointer; false when there is no drag.
bool move_drag(App& app, Point position);
// Ends the drag and hands it back (for the drop), if there was one.
std::optional<AnyDrag> end_drag(App& app);

// Whether `drag` carries a T (a drop target's drag-over style applies only then).
template <class T>
bool drag_carries(const AnyDrag* drag) {
  return drag && drag->holds<T>();
}

// A drop target's listener: a release over `hitbox` during a drag of a T runs `fn` and stops
// the release there (the innermost such target takes it).
template <class T>
PointerListener on_drop(HitboxId hitbox, std::function<void(const T&, PointerDispatch&)> fn) {
  return [hitbox, fn = std::move(fn)](const PointerEvent& event, PointerDispatch& cx) {
    if (!std::holds_alternative<MouseUpEvent>(event) || cx.phase() != DispatchPhase::Bubble) return;
    if (!cx.hovered(hitbox)) return;
    const AnyDrag* drag = cx.active_drag();
    if (!drag_carries<T>(drag)) return;
    fn(*drag->payload<T>(), cx);
    cx.stop_propagation();
  };
}

}  // namespace ulvo_gui
