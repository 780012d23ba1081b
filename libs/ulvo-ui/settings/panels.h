#pragma once
// The widths the user gave the window shell's side panels by dragging their edges, app-wide in
// the `Panels` global: read at start from the app settings key "panels", written half a second
// after the last change and once more at quit. The shell reads them every frame and fits them
// to the window; a width that is absent means the shell's default.
//
//   init_panels(App::UlvoTree, app);                           // once, from init_settings
//   set_panel_width(true, 260.0f, app);                        // the left panel, already clamped
//   auto left = app.default_global<Panels>().left;             // 260

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "libs/ulvo-base/error.h"
#include "libs/ulvo-platform/apps.h"

namespace ulvo_gui {
class App;
}

namespace ulvo_ui::settings::panels {

inline constexpr std::string_view kLogTarget = "ulvo_ui::settings::panels";
// A drag settles this long before the one write.
inline constexpr std::chrono::milliseconds kSaveDelay{500};

struct Panels {
  std::optional<std::filesystem::path> settings_file;  // none: the widths live for this run only
  std::optional<float> left;   // logical pixels; none until the user sets one
  std::optional<float> right;
  std::uint64_t revision = 0;  // width changes in this run
  std::uint64_t saved_revision = 0;
};

// Reads the stored widths (none at all when any is unreadable, which is logged and kept in
// `Current`'s `app_unreadable`), installs `Panels` and registers the save at quit.
void init_panels(ulvo_platform::apps::App app_id, ulvo_gui::App& app);

// Stores `width` as the left (or the right) width and schedules its write.
void set_panel_width(bool left, float width, ulvo_gui::App& app);

// One member of the "panels" object: none when missing or null, else a finite number above 0.
ulvo_base::Result<std::optional<float>> read_panel_width(const nlohmann::ordered_json& panels, std::string_view name);

// The write that is due (the file and the "panels" value), or none.
std::optional<std::pair<std::filesystem::path, nlohmann::ordered_json>> panels_save_job(ulvo_gui::App& app);

// Writes what is still unwritten, at once; blocks on the file.
void save_panels_at_quit(ulvo_gui::App& app);

}  // namespace ulvo_ui::settings::panels
