#pragma once
// The window's side of focus, keys, actions and the pointer. Each frame builds a dispatch tree,
// pointer listeners, cursor requests and hover groups while its elements prepare; once the frame
// is prepared the hit test is taken at the pointer's last position (so hover follows layout
// under a still pointer), and when the frame ends it replaces the rendered one, which input is
// routed through until the next frame ends.
//
// Input arrives from the platform window (Qt events) or from the test harness through
// `WindowInput`; the resulting work runs inside one app update, so a frame follows when
// something changed.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "libs/ulvo-gui/action.h"
#include "libs/ulvo-gui/dispatch.h"
#include "libs/ulvo-gui/drag.h"
#include "libs/ulvo-gui/focus.h"
#include "libs/ulvo-gui/hitbox.h"
#include "libs/ulvo-gui/pointer.h"
#include "libs/ulvo-gui/subscription.h"

namespace ulvo_gui {

class App;
class Window;

// ---- Focus (see also FocusHandle's window members)

std::optional<FocusHandle> focused_handle(Window& window);
void blur(Window& window);
// To the next or previous tab stop of the rendered frame, wrapping around.
bool focus_next(Window& window);
bool focus_previous(Window& window);
// `listener(window, app)` after each frame that did not render the focused handle, in the
// order of subscription.
Subscription on_focus_lost(Window& window, std::function<void(Window&, App&)> listener);
// `listener(window, app)` each time `handle` becomes the window's focused handle (focus in), or
// stops being it (focus out). It runs once the update that moved the focus has ended, so it may
// update the entity that keeps the handle even when that entity moved the focus.
Subscription on_focus_in(Window& window, const FocusHandle& handle, std::function<void(Window&, App&)> listener);
Subscription on_focus_out(Window& window, const FocusHandle& handle, std::function<void(Window&, App&)> listener);

// ---- Actions and typed text

// Dispatches `action` from the focused element (or the root element) of the rendered frame,
// then to the app-wide listeners; true when something handled it.
bool dispatch_action(Window& window, const Action& action);
// Every action the window dispatched (bound keystrokes and `dispatch_action`), oldest first.
// Text typed by keys that nothing took goes to the window's input handler (input_method.h).
const std::vector<BoxedAction>& dispatched_actions(Window& window);
// The keystroke text of the binding that would dispatch `action` at the focused element (or the
// root element) of the rendered frame, in the key map's syntax ("ctrl-shift-z", "ctrl-k
// ctrl-c"), for menus that show shortcuts; none when no binding would.
std::optional<std::string> keystroke_text_for_action(Window& window, const Action& action);
// The same at the element tracking `at` (the root element when `at` is none or not rendered): a
// menu that holds the focus shows the shortcuts of the element it will hand the focus back to.
std::optional<std::string> keystroke_text_for_action(Window& window, const Action& action,
                                                     const std::optional<FocusHandle>& at);

// ---- Pointer

// The pointer's position in the window, none while it is outside.
std::optional<Point> mouse_position(Window& window);
// Whether the hitbox is under the pointer: in the frame being painted, or between frames in the
// rendered one.
bool is_hovered(Window& window, HitboxId hitbox);
// The cursor the rendered frame asks for under the pointer.
CursorStyle cursor_style(Window& window);

// ---- Building a frame (elements, during prepaint)

DispatchTree& frame_dispatch_tree(Window& window);
void add_pointer_listener(Window& window, PointerListener listener);
// `fn` for every pointer move in the window while the frame being built is the rendered one.
void on_window_mouse_move(Window& window, std::function<void(const MouseMoveEvent&, Window&, App&)> fn);
void request_cursor(Window& window, HitboxId hitbox, CursorStyle style);
HoverGroups& frame_hover_groups(Window& window);

// Runs `fn` with `node` as the current dispatch node: content prepared out of tree order stays
// under the element that declared it.
template <class F>
decltype(auto) with_dispatch_parent(Window& window, DispatchNodeId node, F&& fn) {
  auto& tree = frame_dispatch_tree(window);
  tree.enter(node);
  struct Leave {
    DispatchTree& tree;
    ~Leave() { tree.pop_node(); }
  } leave{tree};
  return std::forward<F>(fn)();
}

// ---- Input

struct WindowInput {
  // True when something took the key (a binding, a listener, or the text input).
  static bool key_down(Window& window, const KeyDownEvent& event);
  static bool key_up(Window& window, const KeyUpEvent& event);
  static void mouse_down(Window& window, MouseButton button, Point position, Modifiers modifiers);
  static void mouse_up(Window& window, MouseButton button, Point position, Modifiers modifiers);
  static void mouse_move(Window& window, Point position, std::optional<MouseButton> pressed, Modifiers modifiers);
  static void scroll_wheel(Window& window, const ScrollWheelEvent& event);
  // The pointer left the window.
  static void mouse_left(Window& window);
};

// How long a chord waits for its next keystroke before the binding of what was typed runs.
inline constexpr std::chrono::milliseconds chord_timeout{1000};

}  // namespace ulvo_gui
