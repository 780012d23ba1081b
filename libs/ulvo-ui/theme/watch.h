#pragma once
// Following the Omarchy desktop's current theme: its folder read into the `OmarchyState` global
// (name, derived palette, light or dark), handed to `apply_theme`, and watched so that a theme
// switch on the desktop reaches the app within a quarter of a second, one re-read per burst.
//
//   watch_omarchy(*ulvo_platform::apps::omarchy_dir(), app);   // once, from init_theme

#include <filesystem>
#include <string>
#include <string_view>
#include <variant>

#include "libs/ulvo-ui/theme.h"

namespace ulvo_gui {
class App;
}

namespace ulvo_ui::theme::watch {

inline constexpr std::string_view kLogTarget = "ulvo_ui::theme::watch";
// How long a burst of folder events settles before the one re-read.
inline constexpr std::chrono::milliseconds kSettle{250};

// What reading the theme folder found.
struct NoColors {};   // no "theme/colors.toml": the app's own colours
struct Unusable {     // unreadable or refused: the colours in force stay
  std::string error;  // the text with its causes
};
using ThemeRead = std::variant<NoColors, Unusable, OmarchyState>;

// Reads, parses and derives the theme of folder D; blocks on the files, so outside start-up it
// runs on the background executor.
ThemeRead load_omarchy_theme(const std::filesystem::path& folder);

// Brings a read into effect on the UI thread: logs it, updates `OmarchyState` and applies the
// theme with its animated change when the state changed.
void apply_omarchy_read(ThemeRead read, ulvo_gui::App& app);

// Reads the theme now, then follows the folder; every failure is logged.
void watch_omarchy(const std::filesystem::path& folder, ulvo_gui::App& app);

}  // namespace ulvo_ui::theme::watch
