#pragma once
// The light or dark appearance of the desktop, which windows show. Qt 6.4 has no colour-scheme
// hint, so it is read from the desktop portal's `color-scheme` setting over D-Bus (and its
// changes followed through the portal's signal); without a session bus or a portal, from
// `gsettings get org.gnome.desktop.interface color-scheme`, run off the UI thread with a time
// limit and read again every `gsettings_poll_interval`. Without either the appearance is light.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "libs/ulvo-gui/subscription.h"

namespace ulvo_gui {

class App;
class Window;

enum class WindowAppearance : std::uint8_t { Light, VibrantLight, Dark, VibrantDark };

inline bool is_dark(WindowAppearance appearance) {
  return appearance == WindowAppearance::Dark || appearance == WindowAppearance::VibrantDark;
}

inline constexpr std::chrono::seconds gsettings_poll_interval{2};
inline constexpr std::chrono::seconds gsettings_time_limit{2};

// The output of `gsettings get … color-scheme` ("'prefer-dark'\n"); nothing for output that is
// not a colour scheme.
std::optional<WindowAppearance> parse_gsettings_color_scheme(std::string_view output);
// The portal's value: 1 prefers dark, 2 prefers light, 0 has no preference.
WindowAppearance portal_color_scheme(std::uint32_t value);

// The appearance the desktop reports now. The first call starts following the desktop.
WindowAppearance system_appearance(App& app);
// The window's appearance: on this desktop every window shows the system's.
WindowAppearance window_appearance(Window& window);

// `fn(window, app)` after each change of the appearance, while the window is open, and once
// soon after the call (the window reads its appearance when it opens).
Subscription observe_window_appearance(Window& window, std::function<void(Window&, App&)> fn);

// How the desktop's appearance is read. The defaults are the desktop's own; tests point
// `gsettings` at a stand-in and turn the portal off.
struct AppearanceSources {
  bool portal = true;
  std::string gsettings = "gsettings";
};
// Starts following the desktop through `sources`, replacing what was followed before.
void follow_system_appearance(App& app, AppearanceSources sources = {});

}  // namespace ulvo_gui
