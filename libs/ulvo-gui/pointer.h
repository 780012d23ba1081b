#pragma once
// Pointer events and their routing through one frame. Elements add listeners while they prepare,
// in tree order; a pointer event runs the capture phase in that order (outer elements first),
// then the bubble phase in reverse (inner elements first). A listener tests its own hitbox
// against the frame's hit test (`hovered`), may stop propagation, and may prevent the default
// handling of the press (an element that tracks focus is focused by a press only while nobody
// prevented that).
//
// Click counts: a press of the same button close in time and place to the one before counts
// on (double click 2, triple 3 and more); anything else starts again at 1.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

#include "libs/ulvo-gui/dispatch.h"
#include "libs/ulvo-gui/geometry.h"
#include "libs/ulvo-gui/hitbox.h"
#include "libs/ulvo-gui/inline_function.h"
#include "libs/ulvo-gui/keystroke.h"
#include "libs/ulvo-gui/scheduler.h"

namespace ulvo_gui {

enum class MouseButton { Left, Right, Middle, Back, Forward };

struct MouseDownEvent {
  MouseButton button = MouseButton::Left;
  Point position;
  Modifiers modifiers;
  int click_count = 1;
};

struct MouseUpEvent {
  MouseButton button = MouseButton::Left;
  Point position;
  Modifiers modifiers;
  int click_count = 1;
};

struct MouseMoveEvent {
  Point position;
  // The button held while moving, if any (a drag).
  std::optional<MouseButton> pressed_button;
  Modifiers modifiers;
};

// A wheel turn or a touchpad swipe. Positive y scrolls the content down (towards its end).
struct ScrollWheelEvent {
  Point position;
  Point delta;
  // Whole lines (a mouse wheel) rather than pixels (a touchpad).
  bool in_lines = false;
  Modifiers modifiers;

  Point pixel_delta(float line_height) const {
    return in_lines ? Point{delta.x * line_height, delta.y * line_height} : delta;
  }
};

// A press and release on the same element, or Space or Enter on a focused clickable element.
struct ClickEvent {
  MouseDownEvent down;
  MouseUpEvent up;
  bool keyboard = false;

  int click_count() const { return up.click_count; }
  Modifiers modifiers() const { return up.modifiers; }
};

using PointerEvent = std::variant<MouseDownEvent, MouseUpEvent, MouseMoveEvent, ScrollWheelEvent>;

class AnyDrag;

// What a pointer listener sees besides the event: the phase, the frame's hit test, the drag in
// progress, and what it may say about the event.
class PointerDispatch {
 public:
  PointerDispatch(DispatchPhase phase, const HitTest& hits, const AnyDrag* drag, bool& default_prevented)
      : phase_(phase), hits_(hits), drag_(drag), default_prevented_(default_prevented) {}

  DispatchPhase phase() const { return phase_; }
  bool hovered(HitboxId hitbox) const { return hits_.contains(hitbox); }
  const HitTest& hit_test() const { return hits_; }
  const AnyDrag* active_drag() const { return drag_; }

  void stop_propagation() { stopped_ = true; }
  bool stopped() const { return stopped_; }
  void prevent_default() { default_prevented_ = true; }
  bool default_prevented() const { return default_prevented_; }

 private:
  DispatchPhase phase_;
  const HitTest& hits_;
  const AnyDrag* drag_;
  bool& default_prevented_;
  bool stopped_ = false;
};

// Kept inline up to 56 bytes: an element's listeners hold its shared parts, its hitbox and the
// window, and a long list registers a few for every row on every frame.
using PointerListener = InlineFunction<void(const PointerEvent&, PointerDispatch&), 56>;

struct PointerOutcome {
  bool stopped = false;
  bool default_prevented = false;
};

// The pointer listeners of one frame (the window-wide ones of that frame included).
class PointerListeners {
 public:
  void add(PointerListener listener) { listeners_.push_back(std::move(listener)); }
  void clear() { listeners_.clear(); }
  std::size_t size() const { return listeners_.size(); }

  // Listeners may change anything, this list included: they are taken before the first runs.
  PointerOutcome dispatch(const PointerEvent& event, const HitTest& hits, const AnyDrag* drag) const;

 private:
  std::vector<PointerListener> listeners_;
};

// Typed listeners for one button and phase; the listener runs only while `hitbox` is hovered.
PointerListener on_mouse_down(HitboxId hitbox, MouseButton button, DispatchPhase phase,
                              std::function<void(const MouseDownEvent&, PointerDispatch&)> fn);
PointerListener on_mouse_up(HitboxId hitbox, MouseButton button, DispatchPhase phase,
                            std::function<void(const MouseUpEvent&, PointerDispatch&)> fn);
// A release of `button` anywhere but over `hitbox` (bubble phase).
PointerListener on_mouse_up_out(HitboxId hitbox, MouseButton button,
                                std::function<void(const MouseUpEvent&, PointerDispatch&)> fn);
// Every move in the window, hovered or not (bubble phase).
PointerListener on_mouse_move(std::function<void(const MouseMoveEvent&, PointerDispatch&)> fn);
PointerListener on_scroll_wheel(HitboxId hitbox, std::function<void(const ScrollWheelEvent&, PointerDispatch&)> fn);

class ClickCounter {
 public:
  static constexpr std::chrono::milliseconds interval{500};
  static constexpr float distance = 4;

  // The click count of a press.
  int press(MouseButton button, Point position, Instant at);

 private:
  std::optional<MouseButton> button_;
  Point position_;
  Instant at_{};
  int count_ = 0;
};

enum class CursorStyle {
  Arrow,
  PointingHand,
  IBeam,
  NotAllowed,
  ResizeLeftRight,
  ResizeUpDown,
  ResizeUpLeftDownRight,
  ResizeUpRightDownLeft,
  ResizeColumn,
  ResizeRow,
};

// Cursor styles asked for by hovered elements of one frame: the one asked for last (the
// innermost or topmost element) among the hovered ones wins, the arrow when there is none.
class CursorRequests {
 public:
  void add(HitboxId hitbox, CursorStyle style) { requests_.push_back({hitbox, style}); }
  void clear() { requests_.clear(); }
  CursorStyle resolve(const HitTest& hits) const;

 private:
  struct Request {
    HitboxId hitbox;
    CursorStyle style;
  };
  std::vector<Request> requests_;
};

}  // namespace ulvo_gui
