/*
 * Keeps a window's focused handle and tells listeners when it changes. Focusing, blurring and tab
 * traversal all end in set, the one place that replaces the handle. Containment and tab order are
 * read from the dispatch tree the caller passes in, so those answers hold for that frame alone.
 */
#include "libs/ulvo-gui/focus.h"

#include <algorithm>
#include <utility>
#include <atomic>

#include "libs/ulvo-gui/dispatch.h"

namespace ulvo_gui {

namespace {
FocusId next_focus_id() {
  // Handles are made on the UI thread, but a counter that cannot tear costs nothing.
  static std::atomic<FocusId> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

FocusHandle::FocusHandle() : state_(std::make_shared<State>()) { state_->id = next_focus_id(); }

const FocusHandle& FocusHandle::tab_stop(bool tab_stop) const {
  state_->tab_stop = tab_stop;
  return *this;
}

const FocusHandle& FocusHandle::tab_index(int index) const {
  state_->tab_index = index;
  return *this;
}

WindowFocus::WindowFocus() = default;

bool WindowFocus::focus(const FocusHandle& handle) {
  if (is_focused(handle)) return false;
  set(handle);
  return true;
}

void WindowFocus::blur() {
  if (focused_) set(std::nullopt);
}

void WindowFocus::set(std::optional<FocusHandle> handle) {
  // The new handle is stored before the listeners run, and they are given copies, so a listener
  // that moves focus again does not alter the arguments of this call.
  auto previous = std::exchange(focused_, std::move(handle));
  auto now = focused_;
  changed_->call(0, previous, now);
}

bool WindowFocus::contains_focused(const FocusHandle& handle, const DispatchTree& frame) const {
  if (!focused_) return false;
  if (*focused_ == handle) return true;
  auto container = frame.focus_node(handle.id());
  auto inner = frame.focus_node(focused_->id());
  return container && inner && frame.is_inside(*inner, *container);
}

bool WindowFocus::focus_next(const DispatchTree& frame) { return step(frame, true); }
bool WindowFocus::focus_previous(const DispatchTree& frame) { return step(frame, false); }

bool WindowFocus::step(const DispatchTree& frame, bool forward) {
  auto stops = frame.tab_stops();
  if (stops.empty()) return false;
  auto at = focused_ ? std::find(stops.begin(), stops.end(), *focused_) : stops.end();
  std::size_t count = stops.size();
  std::size_t index;
  if (at == stops.end()) {
    index = forward ? 0 : count - 1;
  } else {
    auto here = static_cast<std::size_t>(at - stops.begin());
    // Adding count first keeps the unsigned index from dropping below zero: with 3 stops, going
    // back from 0 gives (0 + 3 - 1) % 3 = 2, and going forward from 2 gives 0.
    index = forward ? (here + 1) % count : (here + count - 1) % count;
  }
  focus(stops[index]);
  return true;
}

Subscription WindowFocus::on_focus_lost(std::function<void()> listener) {
  return lost_->insert(0, std::move(listener));
}

Subscription WindowFocus::on_focus_changed(
    std::function<void(const std::optional<FocusHandle>&, const std::optional<FocusHandle>&)> listener) {
  return changed_->insert(0, std::move(listener));
}

void WindowFocus::frame_rendered(const DispatchTree& frame) {
  // focused_ is kept, so the listeners run again after each later frame that lacks the handle,
  // until focus moves.
  if (focused_ && !frame.rendered(focused_->id())) lost_->call(0);
}

}  // namespace ulvo_gui
