/*
 * Sends a pointer event past a frame's listeners, forwards for capture and then backwards for
 * bubble, until one of them stops it. The on_* functions wrap a typed callback in a listener that
 * first checks the event's type and phase and, where they apply, the button and the hitbox. A
 * listener is called in both phases, so the phase check is what keeps a callback from running
 * twice for one event. Click counting and the choice of cursor are separate from this routing.
 */
#include "libs/ulvo-gui/pointer.h"

#include <cmath>

namespace ulvo_gui {

PointerOutcome PointerListeners::dispatch(const PointerEvent& event, const HitTest& hits,
                                          const AnyDrag* drag) const {
  PointerOutcome outcome;
  auto listeners = listeners_;
  for (auto& listener : listeners) {
    // The stop flag starts afresh for each call, but `default_prevented` refers to the outcome:
    // once a listener sets it, later ones see it and the caller gets it back.
    PointerDispatch cx(DispatchPhase::Capture, hits, drag, outcome.default_prevented);
    listener(event, cx);
    // A stop during capture also skips the whole bubble phase.
    if (cx.stopped()) {
      outcome.stopped = true;
      return outcome;
    }
  }
  for (auto it = listeners.rbegin(); it != listeners.rend(); ++it) {
    PointerDispatch cx(DispatchPhase::Bubble, hits, drag, outcome.default_prevented);
    (*it)(event, cx);
    if (cx.stopped()) {
      outcome.stopped = true;
      return outcome;
    }
  }
  return outcome;
}

PointerListener on_mouse_down(HitboxId hitbox, MouseButton button, DispatchPhase phase,
                              std::function<void(const MouseDownEvent&, PointerDispatch&)> fn) {
  return [=](const PointerEvent& event, PointerDispatch& cx) {
    auto* down = std::get_if<MouseDownEvent>(&event);
    if (down && down->button == button && cx.phase() == phase && cx.hovered(hitbox)) fn(*down, cx);
  };
}

PointerListener on_mouse_up(HitboxId hitbox, MouseButton button, DispatchPhase phase,
                            std::function<void(const MouseUpEvent&, PointerDispatch&)> fn) {
  return [=](const PointerEvent& event, PointerDispatch& cx) {
    auto* up = std::get_if<MouseUpEvent>(&event);
    if (up && up->button == button && cx.phase() == phase && cx.hovered(hitbox)) fn(*up, cx);
  };
}

PointerListener on_mouse_up_out(HitboxId hitbox, MouseButton button,
                                std::function<void(const MouseUpEvent&, PointerDispatch&)> fn) {
  return [=](const PointerEvent& event, PointerDispatch& cx) {
    auto* up = std::get_if<MouseUpEvent>(&event);
    if (up && up->button == button && cx.phase() == DispatchPhase::Bubble && !cx.hovered(hitbox)) fn(*up, cx);
  };
}

PointerListener on_mouse_move(std::function<void(const MouseMoveEvent&, PointerDispatch&)> fn) {
  return [fn = std::move(fn)](const PointerEvent& event, PointerDispatch& cx) {
    auto* move = std::get_if<MouseMoveEvent>(&event);
    if (move && cx.phase() == DispatchPhase::Bubble) fn(*move, cx);
  };
}

PointerListener on_scroll_wheel(HitboxId hitbox, std::function<void(const ScrollWheelEvent&, PointerDispatch&)> fn) {
  return [=](const PointerEvent& event, PointerDispatch& cx) {
    auto* wheel = std::get_if<ScrollWheelEvent>(&event);
    if (wheel && cx.phase() == DispatchPhase::Bubble && cx.hovered(hitbox)) fn(*wheel, cx);
  };
}

int ClickCounter::press(MouseButton button, Point position, Instant at) {
  // Before the first press `button_` is empty and equals no button, so the count starts at 1. Each
  // press is compared with the one just before it: presses at 0, 400 and 800 ms on one spot count
  // 1, 2, 3, although the first and the third are more than 500 ms apart.
  bool continues = button_ == button && at - at_ <= interval &&
                   std::abs(position.x - position_.x) <= distance && std::abs(position.y - position_.y) <= distance;
  count_ = continues ? count_ + 1 : 1;
  button_ = button;
  position_ = position;
  at_ = at;
  return count_;
}

CursorStyle CursorRequests::resolve(const HitTest& hits) const {
  for (auto it = requests_.rbegin(); it != requests_.rend(); ++it)
    if (hits.contains(it->hitbox)) return it->style;
  return CursorStyle::Arrow;
}

}  // namespace ulvo_gui
