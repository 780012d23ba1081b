#pragma once
// Where a window stands: its state (windowed, maximised or full screen) with the rectangle it
// has, or returns to when it is maximised or full screen; an observer of every change of it;
// and the displays with their bounds, for telling whether a remembered place is still on one.
//
//   auto place = window_bounds(window);                      // state, origin and size
//   observe_window_bounds(window, [](Window& w, App& app) { ... }).detach();
//   for (Bounds display : displays(app)) ...

#include <functional>
#include <vector>

#include "libs/ulvo-gui/geometry.h"
#include "libs/ulvo-gui/subscription.h"
#include "libs/ulvo-gui/window.h"

namespace ulvo_gui {

// A maximised or full-screen window that returns to `restore`.
inline WindowBounds restorable(WindowBounds::State state, Bounds restore) {
  return WindowBounds{state, restore.origin, restore.size};
}

// The window's state and its windowed rectangle (the restore rectangle while it is maximised or
// full screen), in logical pixels; the origin is always set.
WindowBounds window_bounds(Window& window);

// `fn(window, app)` after each change of the window's bounds, while the window is open.
Subscription observe_window_bounds(Window& window, std::function<void(Window&, App&)> fn);

// From the platform window, and from tests standing in for the window system: the window now
// stands at `bounds`. Observers run only when it differs from what was reported before.
void report_window_bounds(Window& window, WindowBounds bounds);

struct Display {
  Bounds bounds;
  Bounds work_area;  // what the desktop's panels and docks leave free
};

// Every display, in the window system's order; empty when it reports none.
std::vector<Display> displays(App& app);

}  // namespace ulvo_gui
