#pragma once
// The dispatch tree of one frame: the logical element tree as far as keys and actions care. An
// element pushes a node while it prepares its subtree and records on it its key context, the
// focus handle it tracks, and its action and key listeners. Raised, deferred and anchored content
// is prepared after the rest of the frame, but under the node that was current where it was
// declared (`enter`), so a menu's keys and actions go on to the menu bar that opened it.
//
// Actions run in two phases over the path from the root to the target: capture (root to
// target), then bubble (target to root). In the capture phase the action goes on unless a
// listener stops it. In the bubble phase a listener that runs has handled the action and stops
// it, unless it calls `propagate()` ("not handled"): then the ancestors get it too. An action
// that bubbled past the root unhandled goes to the app-wide listeners.
//
// A keystroke is matched in the key map against the key contexts from the root to the focused
// node; the bound action is dispatched from the focused node. What no binding took goes to the
// key-down listeners (capture, then bubble), and what they leave is the window's to turn into
// typed text.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "libs/ulvo-gui/action.h"
#include "libs/ulvo-gui/focus.h"
#include "libs/ulvo-gui/key_context.h"
#include "libs/ulvo-gui/keymap.h"
#include "libs/ulvo-gui/keystroke.h"
#include "libs/ulvo-gui/subscription.h"

namespace ulvo_gui {

class App;

enum class DispatchPhase { Capture, Bubble };

// What a listener may say about the event it was given.
class Propagation {
 public:
  explicit Propagation(DispatchPhase phase) : phase_(phase) {}
  DispatchPhase phase() const { return phase_; }
  // No listener after this one sees the event.
  void stop_propagation() { stopped_ = true; }
  // Bubble phase: the listener did not handle the event, so it goes on to the ancestors.
  void propagate() { propagate_ = true; }

  bool stopped() const { return stopped_; }
  bool propagating() const { return propagate_; }

 private:
  DispatchPhase phase_;
  bool stopped_ = false;
  bool propagate_ = false;
};

struct KeyDownEvent {
  Keystroke keystroke;
  // The text the key types ("" for keys that type nothing, such as arrows or control chords).
  std::string text;
  // Auto-repeat of a held key.
  bool repeat = false;
};

struct KeyUpEvent {
  Keystroke keystroke;
};

using ActionListener = std::function<void(const Action&, Propagation&)>;
// Key listeners get key-down and key-up events; exactly one of the two pointers is set.
using KeyListener = std::function<void(const KeyDownEvent*, const KeyUpEvent*, Propagation&)>;

using DispatchNodeId = std::uint32_t;

class DispatchTree {
 public:
  static constexpr DispatchNodeId root_node = 0;

  DispatchTree() { clear(); }

  // Starts a new frame: only the root is left (keeping the storage).
  void clear();

  // ---- Building (prepaint)

  // A new child of the current node; it becomes current until `pop_node`.
  DispatchNodeId push_node();
  void pop_node();
  // Makes an existing node current until `pop_node`, for content prepared out of tree order.
  void enter(DispatchNodeId node);
  DispatchNodeId current() const { return stack_.back(); }

  void set_key_context(KeyContext context);
  void set_focusable(const FocusHandle& handle);
  void on_action(std::type_index type, DispatchPhase phase, ActionListener listener);
  void on_key(DispatchPhase phase, KeyListener listener);

  // ---- Reading

  std::size_t size() const { return nodes_.size(); }
  std::optional<DispatchNodeId> focus_node(FocusId focus) const;
  bool rendered(FocusId focus) const { return focus_node(focus).has_value(); }
  // The nodes from the root to `node`, both included.
  std::vector<DispatchNodeId> path(DispatchNodeId node) const;
  // The key contexts on the path from the root to `node`, root first.
  std::vector<KeyContext> context_stack(DispatchNodeId node) const;
  // Whether `node` is `ancestor` or lies below it.
  bool is_inside(DispatchNodeId node, DispatchNodeId ancestor) const;
  // Where keys and actions go while nothing rendered is focused: the node of the root element
  // when the frame has one outermost node (the root view's), else the tree's root.
  DispatchNodeId default_target() const;
  // The tab stops of the frame in tab order.
  std::vector<FocusHandle> tab_stops() const;

  // ---- Dispatching (between frames, on the rendered tree)

  // Runs the action through the path to `target`; true when a listener handled it. Listeners
  // may change anything, this tree included: they are taken before the first one runs.
  bool dispatch_action(DispatchNodeId target, const Action& action) const;
  // Runs a key event through the key listeners of the path to `target`; true when one stopped it.
  bool dispatch_key(DispatchNodeId target, const KeyDownEvent* down, const KeyUpEvent* up) const;

 private:
  struct ActionEntry {
    std::type_index type;
    DispatchPhase phase;
    ActionListener listener;
  };
  struct KeyEntry {
    DispatchPhase phase;
    KeyListener listener;
  };
  struct Node {
    DispatchNodeId parent = root_node;
    KeyContext context;
    std::optional<FocusHandle> focus;
    std::vector<ActionEntry> actions;
    std::vector<KeyEntry> keys;
  };

  std::vector<Node> nodes_;
  std::vector<DispatchNodeId> stack_;
  std::unordered_map<FocusId, DispatchNodeId> focus_nodes_;
};

// App-wide action listeners: they run when an action bubbled past the root of a window's tree
// unhandled (the application's own commands, such as quitting). In registration order; the
// first one handles it unless it calls `propagate()`.
Subscription on_global_action(App& app, std::type_index type,
                              std::function<void(const Action&, App&, Propagation&)> listener);
template <class A, class F>
Subscription on_global_action(App& app, F fn) {
  return on_global_action(app, typeid(A), [fn = std::move(fn)](const Action& action, App& cx, Propagation& p) mutable {
    fn(static_cast<const A&>(action), cx, p);
  });
}
// Runs the app-wide listeners of the action's type; true when one handled it.
bool dispatch_global_action(App& app, const Action& action);

// Typed listeners: `fn(const A&, Propagation&)`.
template <class A, class F>
ActionListener action_listener(F fn) {
  return [fn = std::move(fn)](const Action& action, Propagation& propagation) mutable {
    fn(static_cast<const A&>(action), propagation);
  };
}

// What became of a key-down event.
struct KeyDispatchResult {
  // The keystroke started (or continued) a chord that a longer binding may finish.
  bool pending = false;
  // The action that a binding gave to the keystrokes, whether or not a listener handled it.
  std::optional<BoxedAction> action;
  // An action listener, a key listener or an app-wide listener took the key.
  bool handled = false;
};

// Keystrokes of one window: chords in progress, bindings, actions and key listeners.
class KeyDispatcher {
 public:
  // Dispatches a key-down at the focused node of `frame` (its default target when nothing
  // focused is rendered). A keystroke that does not continue the pending chord drops it and is matched on
  // its own.
  KeyDispatchResult key_down(App& app, const DispatchTree& frame, std::optional<FocusId> focused,
                             const KeyDownEvent& event);
  bool key_up(const DispatchTree& frame, std::optional<FocusId> focused, const KeyUpEvent& event);
  // A chord that waited too long: the binding of what was typed so far runs if there is one.
  KeyDispatchResult flush_pending(App& app, const DispatchTree& frame, std::optional<FocusId> focused);

  const std::vector<Keystroke>& pending() const { return pending_; }

 private:
  std::vector<Keystroke> pending_;
};

// Dispatches `action` from the focused node (or the default target), then to the app-wide listeners.
bool dispatch_action_at_focus(App& app, const DispatchTree& frame, std::optional<FocusId> focused,
                              const Action& action);
// The keystrokes of the binding that would dispatch `action` from the focused node (or the
// default target), as text ("ctrl-shift-z"); none when no binding would.
std::optional<std::string> keystroke_text_at_focus(const App& app, const DispatchTree& frame,
                                                   std::optional<FocusId> focused, const Action& action);

}  // namespace ulvo_gui
