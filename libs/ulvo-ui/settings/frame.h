#pragma once
// Where the user left a suite application's main window: the `Frame` of a tracked window follows
// its mode and rectangle, writes them under the app settings key "window" half a second after
// the window stops changing and once more at quit, and the next start reads them back, refusing
// a place whose centre lies on no display and fitting the rest into that display's work area.
//
//   auto place = saved_window_place(App::UlvoTree, app, {640, 420});   // before the main window opens
//   track_window_place(App::UlvoTree, window, app);        // while it is built

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "libs/ulvo-base/error.h"
#include "libs/ulvo-gui/app.h"
#include "libs/ulvo-gui/window.h"
#include "libs/ulvo-platform/apps.h"

namespace ulvo_ui::settings::frame {

inline constexpr std::string_view kLogTarget = "ulvo_ui::settings::frame";
// A burst of moves and resizes settles this long before the one write.
inline constexpr std::chrono::milliseconds kSaveDelay{500};

using ulvo_platform::apps::App;

struct WindowPlace {
  enum class Mode : std::uint8_t { Windowed = 0, Maximized = 1, Fullscreen = 2 };
  Mode mode = Mode::Windowed;
  // The rectangle; for a maximised or full-screen window, the one it returns to.
  float x = 0, y = 0, width = 0, height = 0;

  bool operator==(const WindowPlace&) const = default;
};

struct Frame {
  std::uint64_t revision = 0;        // place changes seen
  std::uint64_t saved_revision = 0;  // the revision last written
  std::optional<WindowPlace> place;  // none until the window first changes
  App app;
};

// Every tracked window's `Frame`, kept alive for the life of the application.
struct Frames {
  std::vector<ulvo_gui::Entity<Frame>> frames;
};

// The stored place, or none: no "window" key, a centre on no display, or an unreadable value
// (logged, and kept in `Current`'s `app_unreadable`). The rectangle comes back moved and cut into
// the work area of the display holding its centre, and no smaller than `minimum`. Reads the
// file: start-up only.
std::optional<WindowPlace> saved_window_place(App app, ulvo_gui::App& cx, ulvo_gui::Size minimum);

// `place` moved and cut to fit `area`, yet no smaller than `minimum` on either axis: a window
// larger than its display cannot be shown, and one far larger costs every frame.
WindowPlace fit_window_place(WindowPlace place, const ulvo_gui::Bounds& area, ulvo_gui::Size minimum);

// The window options' bounds that open a window at `place`.
ulvo_gui::WindowBounds place_bounds(const WindowPlace& place);

// Starts following the window's place, with its delayed saves and its save at quit.
void track_window_place(App app, ulvo_gui::Window& window, ulvo_gui::App& cx);

// The "window" object: "mode" ("windowed", "maximized" or "fullscreen"), "x", "y", "width",
// "height".
nlohmann::ordered_json window_place_json(const WindowPlace& place);
// The place a "window" value holds, or "the window place cannot be {}" with the value as JSON.
ulvo_base::Result<WindowPlace> read_window_place(const nlohmann::ordered_json& value);

// Writes the place at once when it changed since the last write; blocks on the file.
void save_window_place_at_quit(Frame& frame);

// The quit hook of one `Frame`; it holds the frame weakly.
ulvo_gui::Subscription register_frame_quit_hook(ulvo_gui::App& cx, ulvo_gui::WeakEntity<Frame> frame);

}  // namespace ulvo_ui::settings::frame
