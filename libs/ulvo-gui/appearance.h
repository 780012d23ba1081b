#pragma once
// The light or dark appearance of the desktop, which windows show. Qt 6.4 has no colour-scheme
// hint, so it is read from the desktop portal's `color-scheme` setting over D-Bus (and its
// changes followed through the portal's signal); without a session bus or a portal, from
// `gsettings get org.gnome.desktop.interface color-scheme`, run off the UI thread with a time
// limit once, and again only after each change of the file it reads the setting from (the user's
// dconf database), which the shell's file follower watches: an idle window starts no process.
// Without either the appearance is light.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "libs/ulvo-base/error.h"
#include "libs/ulvo-gui/subscription.h"
#include "libs/ulvo-gui/task.h"

namespace ulvo_gui {

class App;
class Window;

enum class WindowAppearance : std::uint8_t { Light, VibrantLight, Dark, VibrantDark };

inline bool is_dark(WindowAppearance appearance) {
  return appearance == WindowAppearance::Dark || appearance == WindowAppearance::VibrantDark;
}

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

class AsyncApp;

// Follows `file`: `changed` runs on the UI thread after each burst of the file's changes (the next
// burst waits for the task it returns), until the subscription is dropped; the error says why the
// file cannot be followed.
using FileFollower = std::function<ulvo_base::Result<Subscription>(const std::filesystem::path& file,
                                                                   std::function<Task<>(AsyncApp)> changed)>;

// The file gsettings reads the desktop's settings from: dconf's user database in the user's
// configuration folder (XDG_CONFIG_HOME, else .config in the home folder).
std::filesystem::path dconf_user_file();

// How the desktop's appearance is read. The defaults are the desktop's own; tests point
// `gsettings` at a stand-in and turn the portal off.
struct AppearanceSources {
  bool portal = true;
  std::string gsettings = "gsettings";
  std::filesystem::path settings_file = dconf_user_file();
  // Follows `settings_file`, after whose changes gsettings is asked again. None: gsettings is
  // asked once.
  FileFollower follow_file;
};
// Starts following the desktop through `sources`, replacing what was followed before.
void follow_system_appearance(App& app, AppearanceSources sources = {});

}  // namespace ulvo_gui
