#pragma once
// How the component library's theme looks in a suite application: light or dark, the suite's
// own palettes or the desktop theme's, full or reduced motion. The inputs are the suite settings
// with their environment overrides, the desktop theme read so far and the system's appearance;
// every change goes through the theme's own operations.
//
//   init_theme(app);                 // once at start, after the settings
//   follow_window_appearance(main);  // the system appearance, seen through the main window

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "components/src/theme.h"
#include "libs/ulvo-gui/subscription.h"
#include "libs/ulvo-platform/settings.h"

namespace ulvo_gui {
class App;
class Window;
}  // namespace ulvo_gui

namespace ulvo_ui::theme {

inline constexpr std::string_view kLogTarget = "ulvo_ui::theme";

using ulvo_platform::settings::Appearance;

// The theme's inputs in force, after the environment overrides.
struct ThemeSettings {
  bool omarchy_sync = true;
  Appearance appearance = Appearance::System;
};

// The desktop theme as its follower last read it.
struct OmarchyState {
  bool read = false;
  std::optional<std::string> name;
  ulvo_components::theme::Palette palette;
  bool dark = false;
  // The colours the theme lacks, in the order red, green, yellow, blue, magenta, cyan, accent.
  std::vector<std::string_view> missing_colors;
};

// Whether the desktop-theme folder is there, as last learned: at start-up and each time its
// follower sees the folder change (so that nothing on the UI thread has to look).
struct OmarchyFolder {
  bool present = false;
};

void init_theme(ulvo_gui::App& app);

// `ULVO_APPEARANCE` ("system", "light" or "dark" exactly) over the settings' appearance, and
// `ULVO_OMARCHY_SYNC` ("1" or "0") over their follow switch; other values are warned and ignored.
std::pair<bool, Appearance> appearance_from_env(const ulvo_platform::settings::SuiteSettings& settings);

// Installs the palettes and the mode that the inputs give; `at_once` skips the cross-fade.
void apply_theme(ulvo_gui::App& app, bool at_once);

// Works out in the background whether motion is reduced (the desktop may be slow to answer),
// then sets the framework's and the theme's flags, redraws and logs the result.
void apply_reduce_motion(ulvo_gui::App& app);
// The same once the answer is known.
void set_reduce_motion(bool reduce, ulvo_gui::App& app);

// Starts following the desktop's light or dark: through the portal, or through gsettings asked
// once and again after each change of the file it reads (watched, never polled).
void follow_desktop_appearance(ulvo_gui::App& app);

// Follows the system appearance through the window, for as long as it is open.
void follow_window_appearance(ulvo_gui::Window& window);

// Stores the settings window's choice: 0 light, 1 dark, 2 system.
void choose_appearance(std::size_t option, ulvo_gui::App& app);

std::string_view mode_name(bool dark);

}  // namespace ulvo_ui::theme
