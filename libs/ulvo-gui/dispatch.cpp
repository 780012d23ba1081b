/*
 * Records, per frame, a tree of nodes carrying key contexts, focus handles and listeners, then
 * routes actions and keystrokes through it. Building works on a stack whose top is the current
 * node; reading and dispatching follow parent links from a target up to the root. A key-down is
 * matched against the contexts on that path and its action runs through the path's listeners, then
 * the app-wide ones, and last the key listeners get what is left. Only the keystrokes of an
 * unfinished chord are kept from one key-down to the next.
 */
#include "libs/ulvo-gui/dispatch.h"

#include <algorithm>
#include <memory>

#include "libs/ulvo-base/panic.h"
#include "libs/ulvo-gui/app.h"

namespace ulvo_gui {

// The root must exist before anything else: the stack starts on it and `current()` reads the
// stack's back unchecked. Node ids restart at 0, so ids from before a clear mean nothing
// afterwards.
void DispatchTree::clear() {
  nodes_.clear();
  nodes_.emplace_back();
  stack_.assign(1, root_node);
  focus_nodes_.clear();
}

// The id is the node's index in `nodes_`. The parent is already in the tree, so a parent's id is
// lower than its child's, which is what lets the walks up to the root end.
DispatchNodeId DispatchTree::push_node() {
  auto id = static_cast<DispatchNodeId>(nodes_.size());
  nodes_.emplace_back().parent = current();
  stack_.push_back(id);
  return id;
}

// The root stays on the stack for good; popping it would leave `current()` without a node.
void DispatchTree::pop_node() {
  if (stack_.size() <= 1) ulvo_base::fatal("dispatch tree: more nodes popped than pushed");
  stack_.pop_back();
}

void DispatchTree::enter(DispatchNodeId node) {
  if (node >= nodes_.size()) ulvo_base::fatal("dispatch tree: entered a node of another frame");
  stack_.push_back(node);
}

// Adds to the names the node already has, so repeated calls on one node accumulate rather than
// replace.
void DispatchTree::set_key_context(KeyContext context) {
  auto& node = nodes_[current()];
  for (auto& name : context.names()) node.context.add(name);
}

void DispatchTree::set_focusable(const FocusHandle& handle) {
  nodes_[current()].focus = handle;
  // A handle tracked twice in one frame belongs to the element that tracked it first.
  focus_nodes_.emplace(handle.id(), current());
}

void DispatchTree::on_action(std::type_index type, DispatchPhase phase, ActionListener listener) {
  nodes_[current()].actions.push_back({type, phase, std::move(listener)});
}

void DispatchTree::on_key(DispatchPhase phase, KeyListener listener) {
  nodes_[current()].keys.push_back({phase, std::move(listener)});
}

std::optional<DispatchNodeId> DispatchTree::focus_node(FocusId focus) const {
  auto found = focus_nodes_.find(focus);
  if (found == focus_nodes_.end()) return std::nullopt;
  return found->second;
}

// Collected from the node upwards, then reversed. A node 5 under 2 under the root gives 0, 2, 5;
// the root itself gives just 0.
std::vector<DispatchNodeId> DispatchTree::path(DispatchNodeId node) const {
  std::vector<DispatchNodeId> path;
  for (;;) {
    path.push_back(node);
    if (node == root_node) break;
    node = nodes_[node].parent;
  }
  std::reverse(path.begin(), path.end());
  return path;
}

std::vector<KeyContext> DispatchTree::context_stack(DispatchNodeId node) const {
  std::vector<KeyContext> stack;
  for (auto id : path(node)) {
    // Nodes without a context leave no gap, so positions in the result are not depths in the tree.
    if (!nodes_[id].context.empty()) stack.push_back(nodes_[id].context);
  }
  return stack;
}

bool DispatchTree::is_inside(DispatchNodeId node, DispatchNodeId ancestor) const {
  for (;;) {
    if (node == ancestor) return true;
    if (node == root_node) return false;
    node = nodes_[node].parent;
  }
}

// Looks for a single child of the root. With node 1 under the root and node 2 under 1 the answer
// is 1; a further node 3 under the root makes it 0, as does a tree holding only the root.
DispatchNodeId DispatchTree::default_target() const {
  std::optional<DispatchNodeId> outermost;
  for (DispatchNodeId id = 1; id < nodes_.size(); ++id) {
    if (nodes_[id].parent != root_node) continue;
    if (outermost) return root_node;
    outermost = id;
  }
  return outermost.value_or(root_node);
}

std::vector<FocusHandle> DispatchTree::tab_stops() const {
  // Tree order is a walk of the logical tree; content entered out of order comes after the
  // children its parent had already, where it was declared at the latest.
  std::vector<std::vector<DispatchNodeId>> children(nodes_.size());
  for (DispatchNodeId id = 1; id < nodes_.size(); ++id) children[nodes_[id].parent].push_back(id);
  std::vector<FocusHandle> stops;
  std::vector<DispatchNodeId> pending{root_node};
  while (!pending.empty()) {
    auto id = pending.back();
    pending.pop_back();
    const auto& node = nodes_[id];
    // The lookup by id keeps one stop per handle: a second node tracking the same handle is not
    // the one registered for it and is skipped.
    if (node.focus && node.focus->is_tab_stop() && focus_node(node.focus->id()) == id)
      stops.push_back(*node.focus);
    // Pushed in reverse because the last one pushed is visited first: children 1, 2, 3 go on as 3,
    // 2, 1 and come off in order, each followed by its own subtree.
    pending.insert(pending.end(), children[id].rbegin(), children[id].rend());
  }
  // Stability keeps tree order among equal indices: stops A, B, C with indices 1, 0, 1 come out as
  // B, A, C.
  std::stable_sort(stops.begin(), stops.end(),
                   [](const FocusHandle& a, const FocusHandle& b) { return a.tab_index() < b.tab_index(); });
  return stops;
}

bool DispatchTree::dispatch_action(DispatchNodeId target, const Action& action) const {
  struct Step {
    DispatchPhase phase;
    ActionListener listener;
  };
  // Taken first: a listener may focus, redraw or rebuild this tree.
  std::vector<Step> capture, bubble;
  auto nodes = path(target);
  for (auto id : nodes) {
    for (auto& entry : nodes_[id].actions)
      if (entry.phase == DispatchPhase::Capture && entry.type == action.type())
        capture.push_back({entry.phase, entry.listener});
  }
  // The same path backwards, so the target's own listeners come before its ancestors'. Within one
  // node, registration order holds in both phases.
  for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
    for (auto& entry : nodes_[*it].actions)
      if (entry.phase == DispatchPhase::Bubble && entry.type == action.type())
        bubble.push_back({entry.phase, entry.listener});
  }
  for (auto& step : capture) {
    Propagation propagation(DispatchPhase::Capture);
    step.listener(action, propagation);
    if (propagation.stopped()) return true;
  }
  for (auto& step : bubble) {
    Propagation propagation(DispatchPhase::Bubble);
    step.listener(action, propagation);
    // A bubble listener that does nothing with `propagation` ends the dispatch here. Only when
    // each one calls `propagate()` and none stops does the loop run out and the action count as
    // unhandled.
    if (propagation.stopped() || !propagation.propagating()) return true;
  }
  return false;
}

bool DispatchTree::dispatch_key(DispatchNodeId target, const KeyDownEvent* down, const KeyUpEvent* up) const {
  std::vector<KeyListener> capture, bubble;
  auto nodes = path(target);
  for (auto id : nodes) {
    for (auto& entry : nodes_[id].keys)
      if (entry.phase == DispatchPhase::Capture) capture.push_back(entry.listener);
  }
  for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
    for (auto& entry : nodes_[*it].keys)
      if (entry.phase == DispatchPhase::Bubble) bubble.push_back(entry.listener);
  }
  for (auto& listener : capture) {
    Propagation propagation(DispatchPhase::Capture);
    listener(down, up, propagation);
    if (propagation.stopped()) return true;
  }
  for (auto& listener : bubble) {
    Propagation propagation(DispatchPhase::Bubble);
    listener(down, up, propagation);
    // Unlike for actions, running is not enough to take a key: a listener has to call
    // `stop_propagation()`, and `propagate()` changes nothing here.
    if (propagation.stopped()) return true;
  }
  return false;
}

// ---- App-wide listeners

namespace {
using GlobalCallback = std::function<void(const Action&, App&, bool& handled)>;
using GlobalSet = subscription_detail::SubscriberSet<std::type_index, GlobalCallback>;

struct GlobalActionListeners {
  std::shared_ptr<GlobalSet> set = std::make_shared<GlobalSet>();
};

std::shared_ptr<GlobalSet> global_set(App& app) { return app.default_global<GlobalActionListeners>().set; }
}  // namespace

Subscription on_global_action(App& app, std::type_index type,
                              std::function<void(const Action&, App&, Propagation&)> listener) {
  return global_set(app)->insert(
      type, [listener = std::move(listener)](const Action& action, App& cx, bool& handled) {
        // The callbacks of one dispatch share this flag, which is how an earlier listener's
        // handling silences the later ones.
        if (handled) return;
        Propagation propagation(DispatchPhase::Bubble);
        listener(action, cx, propagation);
        if (propagation.stopped() || !propagation.propagating()) handled = true;
      });
}

bool dispatch_global_action(App& app, const Action& action) {
  // Holds its own share of the set, so the set outlives the call whatever the listeners do to the
  // app's globals.
  auto set = global_set(app);
  bool handled = false;
  set->call(action.type(), action, app, handled);
  return handled;
}

namespace {
// A focused handle that no node of this frame tracks counts as no focus, so keys still reach the
// default target.
DispatchNodeId target_of(const DispatchTree& frame, std::optional<FocusId> focused) {
  auto node = focused ? frame.focus_node(*focused) : std::nullopt;
  return node.value_or(frame.default_target());
}
}  // namespace

bool dispatch_action_at_focus(App& app, const DispatchTree& frame, std::optional<FocusId> focused,
                              const Action& action) {
  if (frame.dispatch_action(target_of(frame, focused), action)) return true;
  return dispatch_global_action(app, action);
}

std::optional<std::string> keystroke_text_at_focus(const App& app, const DispatchTree& frame,
                                                   std::optional<FocusId> focused, const Action& action) {
  auto stack = frame.context_stack(target_of(frame, focused));
  return app.keymap().keystroke_text_for_action(action, stack);
}

// ---- Keystrokes

KeyDispatchResult KeyDispatcher::key_down(App& app, const DispatchTree& frame, std::optional<FocusId> focused,
                                          const KeyDownEvent& event) {
  KeyDispatchResult result;
  auto target = target_of(frame, focused);
  auto stack = frame.context_stack(target);
  // The new keystroke is first tried as the continuation of the pending chord. If "ctrl-k" is
  // waiting and "s" arrives, the key map is asked for "ctrl-k s".
  std::vector<Keystroke> typed = pending_;
  typed.push_back(event.keystroke);
  auto match = app.keymap().match(typed, stack);
  // Neither a binding nor a longer chord fits, so the waiting keystrokes are dropped and "s" is
  // asked for alone. With nothing pending, a second try would only repeat the first.
  if (!match.binding && !match.pending && !pending_.empty()) {
    typed.assign(1, event.keystroke);
    match = app.keymap().match(typed, stack);
  }
  // Waiting wins over a binding that already matches, since a longer one may still follow;
  // `flush_pending` runs the shorter one later. The key counts as handled, so it is not typed as
  // text meanwhile.
  if (match.pending) {
    pending_ = std::move(typed);
    result.pending = true;
    result.handled = true;
    return result;
  }
  pending_.clear();
  if (match.binding) {
    // Copied: a listener may change the key map.
    BoxedAction action = match.binding->action();
    result.action = action;
    if (dispatch_action_at_focus(app, frame, focused, *action)) {
      result.handled = true;
      return result;
    }
  }
  // Reached without a binding or when no listener handled the bound action; in the latter case
  // `result.action` stays set beside the key listeners' answer.
  result.handled = frame.dispatch_key(target, &event, nullptr);
  return result;
}

bool KeyDispatcher::key_up(const DispatchTree& frame, std::optional<FocusId> focused, const KeyUpEvent& event) {
  return frame.dispatch_key(target_of(frame, focused), nullptr, &event);
}

KeyDispatchResult KeyDispatcher::flush_pending(App& app, const DispatchTree& frame, std::optional<FocusId> focused) {
  KeyDispatchResult result;
  if (pending_.empty()) return result;
  // Emptied before anything runs, so the chord is gone even when it has no binding, and a listener
  // finds no pending keystrokes.
  auto typed = std::exchange(pending_, {});
  auto match = app.keymap().match(typed, frame.context_stack(target_of(frame, focused)));
  if (!match.binding) return result;
  BoxedAction action = match.binding->action();
  result.action = action;
  result.handled = dispatch_action_at_focus(app, frame, focused, *action);
  return result;
}

}  // namespace ulvo_gui
