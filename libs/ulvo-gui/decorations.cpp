#include "libs/ulvo-gui/decorations.h"

#include <QWindow>
#include <xcb/xcb.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "libs/ulvo-gui/window.h"
#include "libs/ulvo-gui/window_surface.h"

namespace ulvo_gui {

namespace {

Qt::Edges qt_edges(ResizeEdge edge) {
  switch (edge) {
    case ResizeEdge::Top: return Qt::TopEdge;
    case ResizeEdge::TopRight: return Qt::TopEdge | Qt::RightEdge;
    case ResizeEdge::Right: return Qt::RightEdge;
    case ResizeEdge::BottomRight: return Qt::BottomEdge | Qt::RightEdge;
    case ResizeEdge::Bottom: return Qt::BottomEdge;
    case ResizeEdge::BottomLeft: return Qt::BottomEdge | Qt::LeftEdge;
    case ResizeEdge::Left: return Qt::LeftEdge;
    case ResizeEdge::TopLeft: return Qt::TopEdge | Qt::LeftEdge;
  }
  return Qt::TopEdge;
}

// X11: a compositing manager owns the selection "_NET_WM_CM_S<screen>" of the screen the
// connection opened (the one $DISPLAY names). An answer the server does not give counts as
// composited, the window's look before this was asked.
bool x11_composited(xcb_connection_t* connection) {
  char* host = nullptr;
  int display = 0, screen = 0;
  if (xcb_parse_display(nullptr, &host, &display, &screen) == 0) screen = 0;
  std::free(host);
  const std::string selection = "_NET_WM_CM_S" + std::to_string(screen);
  xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 1, static_cast<std::uint16_t>(selection.size()), selection.data()),
      nullptr);
  if (!atom) return true;
  const xcb_atom_t name = atom->atom;
  std::free(atom);
  if (name == XCB_ATOM_NONE) return false;  // no compositor ever claimed it
  xcb_get_selection_owner_reply_t* owner =
      xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, name), nullptr);
  if (!owner) return true;
  const bool owned = owner->owner != XCB_WINDOW_NONE;
  std::free(owner);
  return owned;
}

// Wayland always composites; elsewhere but on X11 (the offscreen platform included) the neutral
// answer holds.
bool platform_composited() {
  xcb_connection_t* connection = x11_connection();
  return !connection || x11_composited(connection);
}

// The window system through Qt. A move or resize it refuses (X11 without the extended window
// manager hints, the offscreen platform) leaves the window where it is.
class QtWindowControls final : public PlatformWindowControls {
 public:
  explicit QtWindowControls(Window& window) : window_(window) {}

  void start_move() override {
    if (QWindow* w = qwindow()) w->startSystemMove();
  }
  void start_resize(ResizeEdge edge) override {
    if (QWindow* w = qwindow()) w->startSystemResize(qt_edges(edge));
  }
  void minimize() override {
    if (QWindow* w = qwindow()) w->showMinimized();
  }
  void toggle_maximize() override {
    QWindow* w = qwindow();
    if (!w) return;
    if (granted_window_states(*w) & Qt::WindowMaximized) w->showNormal();
    else w->showMaximized();
  }
  bool maximized() const override {
    QWindow* w = qwindow();
    return w && (granted_window_states(*w) & Qt::WindowMaximized);
  }
  // Qt 6.4 does not say which of these the window system offers: both, the neutral answer.
  WindowCapabilities capabilities() const override { return {}; }
  // Nor whether an edge is tiled: none, the neutral answer.
  Tiling tiling() const override { return {}; }
  // Asked of the server once per window: a compositor that starts or ends later is seen by the
  // windows opened after it.
  bool composited() const override {
    if (!composited_) composited_ = platform_composited();
    return *composited_;
  }

 private:
  QWindow* qwindow() const { return window_.surface().platform_window(); }
  Window& window_;
  mutable std::optional<bool> composited_;
};

struct MarkedArea {
  Bounds bounds;
  WindowControlArea area;
};

// Each hook sees whether an earlier one refused, and is not asked then.
using CloseHooks = subscription_detail::SubscriberSet<int, std::function<void(Window&, App&, bool&)>>;

struct DecorationState {
  std::shared_ptr<PlatformWindowControls> controls;
  float inset = 0;
  bool move_armed = false;
  std::uint64_t requests = 0;
  std::vector<MarkedArea> areas, marking;
  std::shared_ptr<CloseHooks> close_hooks = std::make_shared<CloseHooks>();
  Subscription frame_start, frame_end;
  bool hooked = false;
};

DecorationState& state_of(Window& window) {
  auto& state = window.extension<DecorationState>();
  if (!state.hooked) {
    state.hooked = true;
    state.controls = std::make_shared<QtWindowControls>(window);
    state.frame_start = window.on_frame_start([&state](Window&) { state.marking.clear(); });
    state.frame_end = window.on_frame_end([&state](Window&) { std::swap(state.areas, state.marking); });
  }
  return state;
}

}  // namespace

std::string_view resize_edge_name(ResizeEdge edge) {
  switch (edge) {
    case ResizeEdge::Top: return "Top";
    case ResizeEdge::TopRight: return "TopRight";
    case ResizeEdge::Right: return "Right";
    case ResizeEdge::BottomRight: return "BottomRight";
    case ResizeEdge::Bottom: return "Bottom";
    case ResizeEdge::BottomLeft: return "BottomLeft";
    case ResizeEdge::Left: return "Left";
    case ResizeEdge::TopLeft: return "TopLeft";
  }
  return "Top";
}

std::optional<ResizeEdge> resize_edge_at(Point p, Size size, float band) {
  bool left = p.x < band, right = p.x > size.width - band;
  if (p.y < band) return left ? ResizeEdge::TopLeft : right ? ResizeEdge::TopRight : ResizeEdge::Top;
  if (p.y > size.height - band)
    return left ? ResizeEdge::BottomLeft : right ? ResizeEdge::BottomRight : ResizeEdge::Bottom;
  if (left) return ResizeEdge::Left;
  if (right) return ResizeEdge::Right;
  return std::nullopt;
}

void set_platform_window_controls(Window& window, std::shared_ptr<PlatformWindowControls> controls) {
  state_of(window).controls = std::move(controls);
}

Decorations window_decorations(Window& window) {
  if (window.options().client_decorations) {
    const auto& controls = *state_of(window).controls;
    return {Decorations::Kind::Client, controls.tiling(), controls.composited()};
  }
  return {Decorations::Kind::Server, Tiling{}};
}

void set_client_inset(Window& window, float inset) { state_of(window).inset = std::max(0.0f, inset); }
float client_inset(Window& window) { return state_of(window).inset; }

void start_window_move(Window& window) {
  auto& state = state_of(window);
  state.move_armed = false;
  ++state.requests;
  state.controls->start_move();
}

void start_window_resize(Window& window, ResizeEdge edge) {
  auto& state = state_of(window);
  state.move_armed = false;
  ++state.requests;
  state.controls->start_resize(edge);
}
void minimize_window(Window& window) { state_of(window).controls->minimize(); }
void toggle_maximize_window(Window& window) { state_of(window).controls->toggle_maximize(); }
bool window_maximized(Window& window) { return state_of(window).controls->maximized(); }
WindowCapabilities window_capabilities(Window& window) { return state_of(window).controls->capabilities(); }

void set_window_control_area(Window& window, Bounds bounds, WindowControlArea area) {
  state_of(window).marking.push_back({bounds, area});
}

std::optional<WindowControlArea> window_control_area_at(Window& window, Point position) {
  const auto& areas = state_of(window).areas;
  for (auto it = areas.rbegin(); it != areas.rend(); ++it)
    if (it->bounds.contains(position)) return it->area;
  return std::nullopt;
}

ChromePress press_window_chrome(Window& window, Point position) {
  auto& state = state_of(window);
  state.move_armed = false;
  if (window_decorations(window).kind == Decorations::Kind::Client && state.inset > 0) {
    if (auto edge = resize_edge_at(position, window.viewport_size(), state.inset)) {
      start_window_resize(window, *edge);
      return {ChromePress::Kind::Resize, *edge};
    }
  }
  if (window_control_area_at(window, position) == WindowControlArea::Drag) {
    state.move_armed = true;
    return {ChromePress::Kind::Move};
  }
  return {};
}

void drag_window_chrome(Window& window) {
  if (state_of(window).move_armed) start_window_move(window);
}

void release_window_chrome(Window& window) { state_of(window).move_armed = false; }

std::uint64_t window_system_requests(Window& window) { return state_of(window).requests; }

Subscription on_should_close(Window& window, std::function<bool(Window&, App&)> hook) {
  return state_of(window).close_hooks->insert(0, [hook = std::move(hook)](Window& w, App& app, bool& allowed) {
    if (allowed) allowed = hook(w, app);
  });
}

bool window_should_close(Window& window) {
  // The hooks run as one update, so that what they change reaches observers once they are done.
  auto hooks = state_of(window).close_hooks;
  return window.app().update([&](App& app) {
    bool allowed = true;
    hooks->call(0, window, app, allowed);
    return allowed;
  });
}

}  // namespace ulvo_gui
