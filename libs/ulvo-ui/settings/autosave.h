#pragma once
// The per-app switch "Save automatically" (app settings key "autosave"): read at start into the
// `Autosave` global, changed by the settings window, and written in the background so that only
// the latest of several quick changes reaches the file. Failures show in the settings window
// through `Current`.
//
//   init_autosave(App::UlvoTree, app);   // at start, once `Current` is installed
//   set_autosave(true, app);

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "libs/ulvo-base/error.h"
#include "libs/ulvo-gui/app.h"
#include "libs/ulvo-platform/apps.h"
#include "libs/ulvo-platform/settings.h"

namespace ulvo_ui::settings::autosave {

inline constexpr std::string_view kLogTarget = "ulvo_ui::settings::autosave";

struct Autosave {
  std::optional<std::filesystem::path> settings_file;  // none when the app folder is unknown
  std::uint64_t revision = 0;                          // changes made in this run
  bool enabled = false;
  // Mirrors `revision` for the background write, which skips itself under the settings lock
  // when a later change exists, so two writes far apart still leave the latest value.
  std::shared_ptr<std::atomic<std::uint64_t>> saves = std::make_shared<std::atomic<std::uint64_t>>(0);
};

// The "autosave" value of an app settings object: false when absent; an error for a non-boolean.
ulvo_base::Result<bool> autosave_value(const ulvo_platform::settings::SettingsMap& settings);

void init_autosave(ulvo_platform::apps::App app_id, ulvo_gui::App& app);
void set_autosave(bool on, ulvo_gui::App& app);

}  // namespace ulvo_ui::settings::autosave
