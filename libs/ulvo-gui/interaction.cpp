/*
 * Holds each window's focus, key, pointer, cursor and drag-ghost state in one window extension and
 * routes platform input through it. While a frame is built, elements fill the building tables; at
 * frame end these are swapped with the rendered ones, and keys, actions and pointer events are
 * dispatched against the rendered set, which matches what is on screen. A hit test taken after
 * prepaint feeds hover and the cursor, and pointer moves refresh it between frames. The state is
 * reached through `interaction`, whose first call for a window installs the frame hooks.
 */
#include "libs/ulvo-gui/interaction.h"

#include <algorithm>
#include <utility>

#include "libs/ulvo-gui/app.h"
#include "libs/ulvo-gui/decorations.h"
#include "libs/ulvo-gui/input_method.h"
#include "libs/ulvo-gui/platform_input.h"
#include "libs/ulvo-gui/window.h"

namespace ulvo_gui {

namespace {

// Enough to see what a test or a debugging session just did, bounded for a long-running window.
constexpr std::size_t dispatched_kept = 256;

struct WindowInteraction {
  ~WindowInteraction() {
    // The timer's callback refers to this state and to the window, so it must not fire after
    // either is gone.
    if (chord_timer && scheduler) scheduler->cancel_timer(*chord_timer);
  }

  bool attached = false;
  // A share of its own lets the destructor cancel the timer without going through the window or
  // the app.
  std::shared_ptr<Scheduler> scheduler;
  Subscription frame_start, frame_prepainted, frame_end, focus_changed;

  WindowFocus focus;
  KeyDispatcher keys;
  std::optional<Scheduler::TimerId> chord_timer;
  std::vector<BoxedAction> dispatched;

  // The frame being built and the rendered one.
  bool in_frame = false;
  // True from the end of prepaint to the end of the frame. Before that, `building` is incomplete
  // and `building_hits` is left over from an earlier frame.
  bool hits_ready = false;
  // After the swap the building side holds the previous frame's entries until `start_frame` clears
  // them.
  DispatchTree building, rendered;
  PointerListeners building_pointer, rendered_pointer;
  CursorRequests building_cursors, rendered_cursors;
  HoverGroups groups;
  HitTest building_hits, rendered_hits;

  // Empty until the first pointer event and again after the pointer leaves the window.
  std::optional<Point> mouse;
  // Set by a press and repeated on the release: if the second press of a double click counts 2,
  // its release carries 2 as well.
  int last_click_count = 1;
  ClickCounter clicks;

  std::optional<AnyElement> ghost;
  std::function<void(CursorStyle)> cursor_changed;
  // The style last seen at a frame end, kept so that `cursor_changed` hears of differences only.
  CursorStyle cursor = CursorStyle::Arrow;
};

HitTest hit_test_at(Window& window, const std::optional<Point>& mouse) {
  if (!mouse) return {};
  return HitTest(window.hitboxes(), *mouse);
}

// Clears only what the new frame fills again. The rendered side stays, so input and focus queries
// still have a complete frame to work on.
void start_frame(WindowInteraction& s) {
  s.in_frame = true;
  s.hits_ready = false;
  s.building.clear();
  s.building_pointer.clear();
  s.building_cursors.clear();
  s.groups.clear();
  s.ghost.reset();
}

// Builds the ghost as a root of its own, placed so that the grabbed spot stays under the pointer:
// with the drag at (120, 80) and a grab offset of (10, 5), its origin is (110, 75). Nothing is
// built while the pointer is outside the window.
void prepare_ghost(WindowInteraction& s, Window& window) {
  const AnyDrag* drag = active_drag(window.app());
  if (!drag || !drag->ghost || !s.mouse) return;
  App& app = window.app();
  window.with_id("drag-ghost", [&] {
    s.ghost = drag->ghost.render(window, app);
    s.ghost->layout_as_root({}, window, app);
    s.ghost->prepaint_at(drag->position - drag->grab_offset, window, app);
  });
}

// Creates the state on first use. The hooks capture `s` by reference, so the extension must keep
// its address as long as the subscriptions it holds.
WindowInteraction& interaction(Window& window) {
  auto& s = window.extension<WindowInteraction>();
  if (s.attached) return s;
  s.attached = true;
  s.scheduler = window.app().scheduler();
  s.frame_start = window.on_frame_start([&s](Window&) { start_frame(s); });
  s.frame_prepainted = window.on_frame_prepainted([&s](Window& w) {
    // Covers state first created in the middle of a frame, whose start hook had already passed.
    s.in_frame = true;
    // Taken before the ghost is prepared, so that hitboxes the ghost may add do not count in this
    // test.
    s.building_hits = hit_test_at(w, s.mouse);
    s.hits_ready = true;
    prepare_ghost(s, w);
  });
  s.frame_end = window.on_frame_end([&s](Window& w) {
    // The ghost comes after the window's elements so that it lies over them, under the same id it
    // was prepared with.
    if (s.ghost) w.with_id("drag-ghost", [&] { s.ghost->paint(w, w.app()); });
    std::swap(s.building, s.rendered);
    std::swap(s.building_pointer, s.rendered_pointer);
    std::swap(s.building_cursors, s.rendered_cursors);
    s.rendered_hits = s.building_hits;
    // Cleared before focus is told of the frame: a listener asking `current_tree` would otherwise
    // get `building`, which now holds the old tree.
    s.in_frame = false;
    s.hits_ready = false;
    s.focus.frame_rendered(s.rendered);
    // Layout may have moved another element under a still pointer.
    CursorStyle now = s.rendered_cursors.resolve(s.rendered_hits);
    // The exchange stores the new style and yields the old one. It runs even without a callback,
    // so one set later hears only of the next change.
    if (now != std::exchange(s.cursor, now) && s.cursor_changed) s.cursor_changed(now);
  });
  s.focus_changed = s.focus.on_focus_changed([&window](auto&, auto&) { window.refresh(); });
  return s;
}

std::optional<FocusId> focused_id(WindowInteraction& s) {
  if (!s.focus.focused()) return std::nullopt;
  return s.focus.focused()->id();
}

// The tree that describes the element tree as it stands: the one being painted once every
// element is prepared, else the rendered one.
const DispatchTree& current_tree(WindowInteraction& s) { return s.in_frame && s.hits_ready ? s.building : s.rendered; }

// Keeps the newest 256 actions, oldest first: the 257th pushes out the first.
void record(WindowInteraction& s, const BoxedAction& action) {
  if (s.dispatched.size() == dispatched_kept) s.dispatched.erase(s.dispatched.begin());
  s.dispatched.push_back(action);
}

}  // namespace

// ---- Focus

void FocusHandle::focus(Window& window) const { interaction(window).focus.focus(*this); }
bool FocusHandle::is_focused(Window& window) const { return interaction(window).focus.is_focused(*this); }
// Until every element is prepared, the answer comes from the last rendered tree, as the new one is
// still incomplete.
bool FocusHandle::contains_focused(Window& window) const {
  auto& s = interaction(window);
  return s.focus.contains_focused(*this, current_tree(s));
}

std::optional<FocusHandle> focused_handle(Window& window) { return interaction(window).focus.focused(); }
void blur(Window& window) { interaction(window).focus.blur(); }
bool focus_next(Window& window) {
  auto& s = interaction(window);
  return s.focus.focus_next(s.rendered);
}
bool focus_previous(Window& window) {
  auto& s = interaction(window);
  return s.focus.focus_previous(s.rendered);
}

Subscription on_focus_lost(Window& window, std::function<void(Window&, App&)> listener) {
  return interaction(window).focus.on_focus_lost(
      [&window, listener = std::move(listener)] { listener(window, window.app()); });
}

namespace {

Subscription on_focus_edge(Window& window, const FocusHandle& handle, bool gained,
                           std::function<void(Window&, App&)> listener) {
  // The id is kept instead of the window because the listener runs deferred, and the window may
  // have closed by then.
  WindowId id = window.id();
  App* app = &window.app();
  return interaction(window).focus.on_focus_changed(
      [id, app, handle, gained, listener = std::move(listener)](const std::optional<FocusHandle>& previous,
                                                                const std::optional<FocusHandle>& now) {
        // When focus goes from A to B, A's out listeners and B's in listeners run. A change that
        // leaves this handle's state as it was gives `was == is` and is ignored.
        bool was = previous && *previous == handle, is = now && *now == handle;
        if (was == is || is != gained) return;
        app->defer([id, listener](App& cx) {
          if (Window* window = find_window(cx, id)) listener(*window, cx);
        });
      });
}

}  // namespace

Subscription on_focus_in(Window& window, const FocusHandle& handle, std::function<void(Window&, App&)> listener) {
  return on_focus_edge(window, handle, true, std::move(listener));
}

Subscription on_focus_out(Window& window, const FocusHandle& handle, std::function<void(Window&, App&)> listener) {
  return on_focus_edge(window, handle, false, std::move(listener));
}

// ---- Actions

bool dispatch_action(Window& window, const Action& action) {
  auto& s = interaction(window);
  // Recorded before dispatch, so an action that finds no handler is listed too.
  record(s, BoxedAction(action.boxed_clone()));
  return window.app().update(
      [&](App& app) { return dispatch_action_at_focus(app, s.rendered, focused_id(s), action); });
}

const std::vector<BoxedAction>& dispatched_actions(Window& window) { return interaction(window).dispatched; }

std::optional<std::string> keystroke_text_for_action(Window& window, const Action& action) {
  auto& s = interaction(window);
  return keystroke_text_at_focus(window.app(), current_tree(s), focused_id(s), action);
}

std::optional<std::string> keystroke_text_for_action(Window& window, const Action& action,
                                                     const std::optional<FocusHandle>& at) {
  auto& s = interaction(window);
  // Without a handle the lookup has no target at all; it does not fall back to the window's focus.
  std::optional<FocusId> target = at ? std::optional<FocusId>(at->id()) : std::nullopt;
  return keystroke_text_at_focus(window.app(), current_tree(s), target, action);
}

// ---- Pointer

std::optional<Point> mouse_position(Window& window) { return interaction(window).mouse; }

// During a frame, nothing counts as hovered until prepaint is done, so hover styling that needs
// this frame's answer must ask while painting.
bool is_hovered(Window& window, HitboxId hitbox) {
  auto& s = interaction(window);
  if (s.in_frame) return s.hits_ready && s.building_hits.contains(hitbox);
  return s.rendered_hits.contains(hitbox);
}

CursorStyle cursor_style(Window& window) {
  auto& s = interaction(window);
  return s.rendered_cursors.resolve(s.rendered_hits);
}

void on_cursor_changed(Window& window, std::function<void(CursorStyle)> fn) {
  interaction(window).cursor_changed = std::move(fn);
}

// ---- Building

DispatchTree& frame_dispatch_tree(Window& window) { return interaction(window).building; }
// A listener lasts for one rendered frame and takes effect when that frame ends, so elements add
// theirs again each time.
void add_pointer_listener(Window& window, PointerListener listener) {
  interaction(window).building_pointer.add(std::move(listener));
}
void on_window_mouse_move(Window& window, std::function<void(const MouseMoveEvent&, Window&, App&)> fn) {
  add_pointer_listener(window, on_mouse_move([&window, fn = std::move(fn)](const MouseMoveEvent& event, PointerDispatch&) {
    fn(event, window, window.app());
  }));
}
void request_cursor(Window& window, HitboxId hitbox, CursorStyle style) {
  interaction(window).building_cursors.add(hitbox, style);
}
HoverGroups& frame_hover_groups(Window& window) { return interaction(window).groups; }

// ---- Input

namespace {

// Call it only with no timer pending: the new id overwrites the old one, which could then no
// longer be cancelled. The flush uses the focus and tree of the moment it fires, not those of the
// key press.
void arm_chord_timer(WindowInteraction& s, Window& window) {
  // The state cancels the timer when the window goes.
  s.chord_timer = s.scheduler->add_timer(window.app().now() + chord_timeout, [&s, &window] {
    s.chord_timer.reset();
    window.app().update([&](App& app) {
      auto result = s.keys.flush_pending(app, s.rendered, focused_id(s));
      if (result.action) record(s, *result.action);
    });
  });
}

void cancel_chord_timer(WindowInteraction& s, Window& window) {
  if (s.chord_timer) window.app().scheduler()->cancel_timer(*s.chord_timer);
  s.chord_timer.reset();
}

// Shift is let through because it is part of typing: Shift+A with text "A" is text, Control+A is
// not.
bool typed_text(const KeyDownEvent& event) {
  const Modifiers& m = event.keystroke.modifiers;
  return !event.text.empty() && !m.control && !m.alt && !m.super && !m.function;
}

PointerOutcome route(WindowInteraction& s, Window& window, const PointerEvent& event) {
  return window.app().update([&](App& app) {
    return s.rendered_pointer.dispatch(event, s.rendered_hits, active_drag(app));
  });
}

// Hover changes between frames ask for a frame, which restyles what the pointer entered or left.
void move_pointer(WindowInteraction& s, Window& window, std::optional<Point> position) {
  // Stored even when the hits stay the same, since the next frame's hit test and the ghost depend
  // on it.
  s.mouse = position;
  auto hits = hit_test_at(window, position);
  if (hits.ids() != s.rendered_hits.ids()) {
    s.rendered_hits = std::move(hits);
    window.refresh();
  }
}

// After a handler ran: whether its window is still open. A window closed by it is gone once the
// update ended, or stays, closed, until the platform event that carried the input is done with.
bool still_open(App& app, WindowId id) {
  Window* window = find_window(app, id);
  return window && !window->closed();
}

}  // namespace

bool WindowInput::key_down(Window& window, const KeyDownEvent& event) {
  HandlingInput input(window.app());
  auto& s = interaction(window);
  // Each key press restarts the wait, so the timeout runs from the last key of a chord, not the
  // first.
  cancel_chord_timer(s, window);
  return window.app().update([&](App& app) {
    auto result = s.keys.key_down(app, s.rendered, focused_id(s), event);
    if (result.action) record(s, *result.action);
    if (result.pending) arm_chord_timer(s, window);
    // Typed text goes to the focused element's input handler as a commit.
    if (!result.handled && typed_text(event)) {
      // Key handling goes first, so a bound key types nothing. Without a registered handler the
      // key is reported as not handled.
      if (auto handler = input_handler(window)) {
        handler->replace_text_in_range(std::nullopt, event.text, app);
        return true;
      }
    }
    return result.handled;
  });
}

bool WindowInput::key_up(Window& window, const KeyUpEvent& event) {
  HandlingInput input(window.app());
  auto& s = interaction(window);
  return window.app().update([&](App&) { return s.keys.key_up(s.rendered, focused_id(s), event); });
}

void WindowInput::mouse_down(Window& window, MouseButton button, Point position, Modifiers modifiers) {
  HandlingInput input(window.app());
  auto& s = interaction(window);
  // Brings the hits up to date first, so a press that no move preceded still reaches what lies
  // under it.
  move_pointer(s, window, position);
  s.last_click_count = s.clicks.press(button, position, window.app().now());
  // Compared after the listeners ran: if the value changed meanwhile, the press does not go on to
  // the window chrome.
  std::uint64_t requests = window_system_requests(window);
  // Taken before routing, because a listener may destroy the window and leave the reference
  // dangling.
  App& app = window.app();
  WindowId id = window.id();
  PointerOutcome outcome = route(s, window, MouseDownEvent{button, position, modifiers, s.last_click_count});
  if (!still_open(app, id)) return;  // a listener closed it
  if (button == MouseButton::Left && !outcome.stopped && !outcome.default_prevented &&
      window_system_requests(window) == requests)
    press_window_chrome(window, position);
}

void WindowInput::mouse_up(Window& window, MouseButton button, Point position, Modifiers modifiers) {
  HandlingInput input(window.app());
  auto& s = interaction(window);
  move_pointer(s, window, position);
  if (button == MouseButton::Left) release_window_chrome(window);
  App& app = window.app();
  WindowId id = window.id();
  route(s, window, MouseUpEvent{button, position, modifiers, s.last_click_count});
  // A click may have closed the window (its Close button).
  bool open = still_open(app, id);
  // The drag ends after routing, so release listeners can still see it as a drop. `end_drag`
  // stands before `open` so that it also runs when the window has closed.
  if (button == MouseButton::Left && end_drag(app) && open) window.refresh();
}

void WindowInput::mouse_move(Window& window, Point position, std::optional<MouseButton> pressed, Modifiers modifiers) {
  HandlingInput input(window.app());
  auto& s = interaction(window);
  move_pointer(s, window, position);
  // The drag moves before the listeners run, so they see its new position; the refresh redraws the
  // ghost there.
  if (move_drag(window.app(), position)) window.refresh();
  App& app = window.app();
  WindowId id = window.id();
  route(s, window, MouseMoveEvent{position, pressed, modifiers});
  if (!still_open(app, id)) return;
  if (pressed == MouseButton::Left) drag_window_chrome(window);
}

void WindowInput::scroll_wheel(Window& window, const ScrollWheelEvent& event) {
  HandlingInput input(window.app());
  auto& s = interaction(window);
  move_pointer(s, window, event.position);
  route(s, window, event);
}

void WindowInput::mouse_left(Window& window) {
  HandlingInput input(window.app());
  // Having no position empties the hits, which ends any hover, and keeps the ghost from being
  // built until the pointer returns.
  move_pointer(interaction(window), window, std::nullopt);
}

}  // namespace ulvo_gui
