#include "libs/ulvo-gui/window_bounds.h"

#include <QGuiApplication>
#include <QScreen>

#include <memory>

#include "libs/ulvo-gui/app.h"
#include "libs/ulvo-gui/window_surface.h"

namespace ulvo_gui {

namespace {

struct BoundsState {
  std::optional<WindowBounds> known;
  using Observers = subscription_detail::SubscriberSet<int, std::function<void(Window&, App&)>>;
  std::shared_ptr<Observers> observers = std::make_shared<Observers>();
};

bool same_bounds(const WindowBounds& a, const WindowBounds& b) {
  return a.state == b.state && a.origin == b.origin && a.size == b.size;
}

Bounds rect_bounds(const QRect& rect) {
  return Bounds{Point{static_cast<float>(rect.x()), static_cast<float>(rect.y())},
                Size{static_cast<float>(rect.width()), static_cast<float>(rect.height())}};
}

// How far a maximised window's frame may fall short of its display's free area: a window
// manager may keep a seam of a few pixels.
constexpr int kFillSlack = 8;

bool fills(const QRect& frame, const QRect& area) {
  return frame.width() >= area.width() - kFillSlack && frame.height() >= area.height() - kFillSlack;
}

}  // namespace

Qt::WindowStates granted_window_states(const QWindow& platform) {
  Qt::WindowStates states = platform.windowStates();
  const QScreen* screen = platform.screen();
  if (!screen) return states;
  // Qt keeps the state that was asked for; where nothing grants it (a session without a window
  // manager) the window keeps its size, and it is not what was asked.
  if ((states & Qt::WindowFullScreen) && !fills(platform.frameGeometry(), screen->geometry()))
    states &= ~Qt::WindowStates(Qt::WindowFullScreen);
  if ((states & Qt::WindowMaximized) && !fills(platform.frameGeometry(), screen->availableGeometry()))
    states &= ~Qt::WindowStates(Qt::WindowMaximized);
  return states;
}

WindowBounds window_bounds(Window& window) {
  auto& state = window.extension<BoundsState>();
  if (state.known) return *state.known;
  WindowBounds opened = window.options().bounds;
  if (!opened.origin) opened.origin = Point{};
  return opened;
}

Subscription observe_window_bounds(Window& window, std::function<void(Window&, App&)> fn) {
  return window.extension<BoundsState>().observers->insert(0, std::move(fn));
}

void report_window_bounds(Window& window, WindowBounds bounds) {
  auto& state = window.extension<BoundsState>();
  if (state.known && same_bounds(*state.known, bounds)) return;
  state.known = bounds;
  // A snapshot of its own: an observer may drop its subscription while it runs.
  auto observers = state.observers;
  observers->call(0, window, window.app());
}

void report_platform_window_bounds(Window& window, const QWindow& platform) {
  const Qt::WindowStates states = granted_window_states(platform);
  // A minimised window keeps the place it will come back to.
  if (states & Qt::WindowMinimized) return;
  WindowBounds now = window_bounds(window);
  if (states & Qt::WindowFullScreen) {
    now.state = WindowBounds::State::Fullscreen;
  } else if (states & Qt::WindowMaximized) {
    now.state = WindowBounds::State::Maximized;
  } else {
    Bounds rect = rect_bounds(platform.geometry());
    now = WindowBounds::at(rect);
  }
  report_window_bounds(window, now);
}

std::vector<Display> displays(App&) {
  std::vector<Display> out;
  for (const QScreen* screen : QGuiApplication::screens()) {
    out.push_back(Display{rect_bounds(screen->geometry()), rect_bounds(screen->availableGeometry())});
  }
  return out;
}

}  // namespace ulvo_gui
