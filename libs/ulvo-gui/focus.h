#pragma once
// Keyboard focus. A focus handle names a focusable element across frames: copies share one
// identity and one pair of tab settings (tab stop, tab index), so whoever keeps a handle in an
// entity or in keyed state can change them and every copy sees it. An element tracks a handle
// by registering it on its dispatch node while it prepares; the window's focus is a handle,
// which need not be rendered yet (an overlay focuses its own handle before its first frame).
//
// Tab order: the tab stops of the rendered frame ordered by tab index, ties in tree order;
// moving past either end wraps around.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "libs/ulvo-gui/subscription.h"

namespace ulvo_gui {

using FocusId = std::uint64_t;

class Window;

class FocusHandle {
 public:
  // A new identity: not a tab stop, tab index 0.
  FocusHandle();

  FocusId id() const { return state_->id; }
  bool is_tab_stop() const { return state_->tab_stop; }
  int tab_index() const { return state_->tab_index; }
  // Both change every copy of the handle.
  const FocusHandle& tab_stop(bool tab_stop) const;
  const FocusHandle& tab_index(int index) const;

  bool operator==(const FocusHandle& other) const { return id() == other.id(); }

  // In a window: focus it (a no-op when it is focused), whether it is the focused handle, and
  // whether the focused element lies inside its element (itself included, rendered or not).
  void focus(Window& window) const;
  bool is_focused(Window& window) const;
  bool contains_focused(Window& window) const;

 private:
  struct State {
    FocusId id = 0;
    bool tab_stop = false;
    int tab_index = 0;
  };
  std::shared_ptr<State> state_;
};

class DispatchTree;

// The focus of one window: which handle is focused, traversal over the rendered frame's tab
// stops, and the notification that the focused element left the rendered tree.
class WindowFocus {
 public:
  WindowFocus();

  // Focuses `handle`; false (and nothing happens) when it is focused already.
  bool focus(const FocusHandle& handle);
  void blur();
  const std::optional<FocusHandle>& focused() const { return focused_; }
  bool is_focused(const FocusHandle& handle) const { return focused_ && *focused_ == handle; }
  // Whether the focused element lies inside the element tracking `handle` in `frame` (the
  // handle itself counts, rendered or not).
  bool contains_focused(const FocusHandle& handle, const DispatchTree& frame) const;

  // Moves focus to the next or previous tab stop of `frame`, wrapping around. With nothing
  // focused (or focus on an element that is not a tab stop) the walk starts before the first
  // (forward) or after the last (backward) tab stop. False when the frame has no tab stop.
  bool focus_next(const DispatchTree& frame);
  bool focus_previous(const DispatchTree& frame);

  // `listener()` runs after a frame in which a handle is focused that the frame did not render.
  // Listeners run in the order they subscribed.
  Subscription on_focus_lost(std::function<void()> listener);
  // The window calls this after each frame with the frame's tree.
  void frame_rendered(const DispatchTree& frame);

  // `listener(previous, now)` after every change of the focused handle.
  Subscription on_focus_changed(
      std::function<void(const std::optional<FocusHandle>&, const std::optional<FocusHandle>&)> listener);

 private:
  bool step(const DispatchTree& frame, bool forward);
  void set(std::optional<FocusHandle> handle);

  using Listeners = subscription_detail::SubscriberSet<int, std::function<void()>>;
  using ChangeListeners = subscription_detail::SubscriberSet<
      int, std::function<void(const std::optional<FocusHandle>&, const std::optional<FocusHandle>&)>>;

  std::optional<FocusHandle> focused_;
  std::shared_ptr<Listeners> lost_ = std::make_shared<Listeners>();
  std::shared_ptr<ChangeListeners> changed_ = std::make_shared<ChangeListeners>();
};

}  // namespace ulvo_gui
