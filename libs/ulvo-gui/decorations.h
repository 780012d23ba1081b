#pragma once
// Window decorations drawn by the window itself: the transparent band around the content (the
// client inset) from whose edges the user resizes, the areas that act as title bar (drag) and
// as window buttons, interactive move and resize handed to the window system, minimise and
// maximise, and the hooks asked before the window closes.
//
// Qt 6.4 cannot tell whether the window system tiled an edge of the window, nor whether it
// draws a frame around a frameless window, nor which of minimise and maximise it offers: the
// answers are the neutral ones (no edge tiled, decorations drawn by the client when the window
// asked for them, both offered). Tiling, compositing and the offered controls are asked of the
// platform controls, so a test recorder can answer otherwise.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "libs/ulvo-gui/geometry.h"
#include "libs/ulvo-gui/subscription.h"

namespace ulvo_gui {

class App;
class Window;

enum class ResizeEdge : std::uint8_t { Top, TopRight, Right, BottomRight, Bottom, BottomLeft, Left, TopLeft };
inline constexpr std::array<ResizeEdge, 8> resize_edges{
    ResizeEdge::Top,    ResizeEdge::TopRight,   ResizeEdge::Right, ResizeEdge::BottomRight,
    ResizeEdge::Bottom, ResizeEdge::BottomLeft, ResizeEdge::Left,  ResizeEdge::TopLeft};
// "Top", "TopRight", …
std::string_view resize_edge_name(ResizeEdge edge);

// The edge under `position` in a window of `size` whose resize band is `band` wide (all
// comparisons strict). Corners win over edges, and the left-hand corner over the right-hand one
// when a small window makes the zones overlap.
std::optional<ResizeEdge> resize_edge_at(Point position, Size size, float band);

struct Tiling {
  bool top = false, left = false, right = false, bottom = false;
  bool any() const { return top || left || right || bottom; }
  bool operator==(const Tiling&) const = default;
};

struct Decorations {
  enum class Kind : std::uint8_t { Server, Client };
  Kind kind = Kind::Server;
  Tiling tiling;  // of client-drawn decorations
  // Whether a compositing manager blends the window's transparent pixels with what lies under it;
  // without one they show black, so client-drawn decorations leave no transparent margin.
  bool composited = true;
  bool operator==(const Decorations&) const = default;
};

// What a part of the window stands for when the user presses it.
enum class WindowControlArea : std::uint8_t { Drag = 0, Close = 1, Maximize = 2, Minimize = 3 };

struct WindowCapabilities {
  bool can_minimize = true;
  bool can_maximize = true;
};

// The window system's side of the decorations: Qt's window in the program, a recorder in tests.
class PlatformWindowControls {
 public:
  virtual ~PlatformWindowControls() = default;
  virtual void start_move() = 0;
  virtual void start_resize(ResizeEdge edge) = 0;
  virtual void minimize() = 0;
  virtual void toggle_maximize() = 0;
  virtual bool maximized() const = 0;
  virtual WindowCapabilities capabilities() const = 0;
  // The edges the window system tiled (snapped against a screen edge or another window).
  virtual Tiling tiling() const { return {}; }
  // Whether a compositing manager runs for the window's screen.
  virtual bool composited() const { return true; }
};

// Replaces the window's platform controls (tests install a recorder).
void set_platform_window_controls(Window& window, std::shared_ptr<PlatformWindowControls> controls);

// Client decorations carry the platform controls' tiling and compositing; server ones are never
// tiled.
Decorations window_decorations(Window& window);
// The width of the transparent band around the content; 0 until set. Client decorations only.
void set_client_inset(Window& window, float inset);
float client_inset(Window& window);

void start_window_move(Window& window);
void start_window_resize(Window& window, ResizeEdge edge);
void minimize_window(Window& window);
void toggle_maximize_window(Window& window);
bool window_maximized(Window& window);
WindowCapabilities window_capabilities(Window& window);

// Marks `bounds` (window coordinates) as a control area of the frame being prepared; the areas
// of the last finished frame answer `window_control_area_at`.
void set_window_control_area(Window& window, Bounds bounds, WindowControlArea area);
// The area under `position` that the last frame marked (the latest marked wins).
std::optional<WindowControlArea> window_control_area_at(Window& window, Point position);

// ---- The window's pointer handling

// What a left press at `position` that no element stopped or prevented, and that asked nothing
// of the window system itself, does: from the band of client decorations a resize starts at
// once; in the drag area a move is armed and starts when the pointer moves with the button
// held (so that a double click on a title bar stays a double click).
struct ChromePress {
  enum class Kind : std::uint8_t { None, Move, Resize };
  Kind kind = Kind::None;
  ResizeEdge edge = ResizeEdge::Top;
  bool operator==(const ChromePress&) const = default;
};
ChromePress press_window_chrome(Window& window, Point position);
// The pointer moved with the left button held: an armed move starts.
void drag_window_chrome(Window& window);
// The left button went up: nothing stays armed.
void release_window_chrome(Window& window);
// How many moves and resizes the window asked of the window system so far; the pointer handling
// compares it around a press to learn whether an element started one itself.
std::uint64_t window_system_requests(Window& window);

// `hook(window, app)` is asked when the window system asks to close the window; false keeps it
// open. Hooks are asked in registration order until one refuses.
Subscription on_should_close(Window& window, std::function<bool(Window&, App&)> hook);
// Asks the hooks; true when the window may close.
bool window_should_close(Window& window);

}  // namespace ulvo_gui
