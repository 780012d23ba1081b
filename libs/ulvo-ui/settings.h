#pragma once
// The suite's shared preferences as this application last read them (the `Current` global),
// followed while any suite application changes the suite settings file, saved one key at a time
// in the background, and the failure texts of the last saves and reads that the settings window
// shows.
//
//   init_settings(app_id, app);   // once at start, after the component library
//   save_shared_setting("appearance", "dark", std::nullopt, app).detach();

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "libs/ulvo-gui/task.h"
#include "libs/ulvo-platform/apps.h"
#include "libs/ulvo-platform/settings.h"

namespace ulvo_gui {
class App;
}

namespace ulvo_ui::settings {

inline constexpr std::string_view kLogTarget = "ulvo_ui::settings";

using ulvo_platform::settings::SaveTicket;
using ulvo_platform::settings::SuiteSettings;

struct LoadedSettings {
  SuiteSettings settings;
  // Why the suite settings file could not be read; the settings are the defaults then.
  std::optional<std::string> unreadable;
};

struct Current {
  SuiteSettings settings;
  std::optional<std::string> unreadable;
  // Settings key to the failure text of its last save; the shared saves use "shared".
  std::map<std::string, std::string> unsaved;
  // App settings key to the failure text of reading it.
  std::map<std::string, std::string> app_unreadable;
};

// Reads the suite settings file; blocks, so after start-up only on the background executor.
LoadedSettings load_current_settings();

// Loads `Current` and follows the suite settings folder from then on.
void init_settings(ulvo_platform::apps::App app_id, ulvo_gui::App& app);

// Brings a fresh read into effect: nothing when it equals `Current`, else it replaces the
// settings, logs "settings: changed on disk", re-applies motion and theme and redraws.
void apply_loaded_settings(LoadedSettings loaded, ulvo_gui::App& app);

// With a text, records it as the key's failed save; without, clears the key's failures.
void set_setting_status(std::string_view key, std::optional<std::string> status, ulvo_gui::App& app);

// Saves one key of the suite settings file in the background, then reads the file back and
// applies it; true when the value was written (false when it failed or was overtaken).
ulvo_gui::Task<bool> save_shared_setting(std::string key, nlohmann::ordered_json value,
                                         std::optional<SaveTicket> ticket, ulvo_gui::App& app);

}  // namespace ulvo_ui::settings
