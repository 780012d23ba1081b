/*
 * Keeps the `Current` global in step with the shared settings file. At start the file is read on
 * the calling thread, installed as `Current`, and then followed; later reads run on the background
 * executor. A change on disk and a finished save end the same way: a fresh read goes through
 * `apply_loaded_settings`, which compares it with `Current` and only then touches theme and
 * windows. A save therefore never edits `Current.settings` itself; the new value arrives by
 * reading the file back. `Current` must be installed before the other functions that take the app
 * are used, since they read or update it.
 */
#include "libs/ulvo-ui/settings.h"

#include <chrono>
#include <system_error>

#include "libs/ulvo-base/log.h"
#include "libs/ulvo-gui/app.h"
#include "libs/ulvo-ui/file_follow.h"
#include "libs/ulvo-ui/settings/panels.h"
#include "libs/ulvo-ui/theme.h"

namespace ulvo_ui::settings {

namespace platform = ulvo_platform::settings;

namespace {

constexpr auto kSettle = std::chrono::milliseconds(150);

// Compares field by field, so a field added to `SuiteSettings` must be added here too. Otherwise a
// change to that field alone counts as no change, and `apply_loaded_settings` drops it.
bool same_settings(const SuiteSettings& a, const SuiteSettings& b) {
  return a.appearance == b.appearance && a.language == b.language && a.motion == b.motion &&
         a.check_updates == b.check_updates && a.omarchy_sync == b.omarchy_sync && a.author == b.author;
}

ulvo_gui::Task<LoadedSettings> load_settings_task(ulvo_gui::AsyncApp cx) {
  auto load = [] { return load_current_settings(); };
  co_return co_await cx.background().spawn(load);
}

ulvo_gui::Task<void> reload_settings(ulvo_gui::AsyncApp cx) {
  LoadedSettings loaded = co_await load_settings_task(cx);
  apply_loaded_settings(std::move(loaded), cx.app());
}

// Reloads once per burst of changes of the file, for as long as the app runs.
ulvo_base::Status follow_folder(const std::filesystem::path& file, ulvo_gui::App& app) {
  // The error_code overload does not throw, and a folder that already exists is no failure, so
  // only a real problem ends the function here.
  std::error_code failed;
  std::filesystem::create_directories(file.parent_path(), failed);
  if (failed) {
    return ulvo_base::Error(ulvo_base::ErrorKind::Other,
                            fmt::format("cannot create {}: {}", file.parent_path().string(), failed.message()));
  }
  auto followed = file_follow::follow_file(file, kSettle, reload_settings, app);
  if (!followed) return followed.error();
  followed->detach();
  return {};
}

// The parameters are taken by value so that they live in the coroutine's own frame across the
// awaits, after the lambda that started it is gone.
ulvo_gui::Task<bool> finish_shared_save(std::string key, nlohmann::ordered_json value,
                                        std::optional<SaveTicket> ticket, ulvo_gui::AsyncApp cx) {
  // The key is copied because the failure log needs it after the write; the value is not used
  // again and can be moved.
  auto save = [key, value = std::move(value), ticket] { return platform::save_suite_setting_if_current(key, value, ticket); };
  ulvo_base::Result<bool> saved = co_await cx.background().spawn(save);
  // The file is read back whatever the save did: another app may have changed it meanwhile.
  LoadedSettings loaded = co_await load_settings_task(cx);
  ulvo_gui::App& app = cx.app();
  apply_loaded_settings(std::move(loaded), app);
  if (!saved) {
    ulvo_base::log::error(kLogTarget, "settings: {} not saved: {}", key, saved.error().chain());
    // Shared saves report under one name, so a later successful save of another key also clears
    // this text.
    set_setting_status("shared", saved.error().chain(), app);
    co_return false;
  }
  set_setting_status("shared", std::nullopt, app);
  // An overtaken save returns false here, yet its status was cleared above: being overtaken is not
  // a failure.
  co_return *saved;
}

// What saves that were killed before their rename left behind in the two settings folders.
void remove_leftovers(ulvo_platform::apps::App app_id) {
  // Taken once, before either folder is visited, so that both are handled with the same time.
  const auto started = std::filesystem::file_time_type::clock::now();
  auto suite = ulvo_platform::apps::suite_dir();
  auto own = ulvo_platform::apps::app_dir(app_id);
  for (const auto* folder : {&suite, &own}) {
    if (!*folder) continue;
    if (auto removed = platform::remove_leftover_temp_files(**folder, started); !removed) {
      ulvo_base::log::warn(kLogTarget, "settings: leftover temporary files stay: {}", removed.error().chain());
    }
  }
}

}  // namespace

LoadedSettings load_current_settings() {
  auto read = platform::read_suite_settings();
  if (read) return {*read, std::nullopt};
  ulvo_base::log::error(kLogTarget, "settings: unreadable, defaults in force: {}", read.error().chain());
  return {SuiteSettings{}, read.error().chain()};
}

void init_settings(ulvo_platform::apps::App app_id, ulvo_gui::App& app) {
  remove_leftovers(app_id);
  LoadedSettings loaded = load_current_settings();
  // Installed before the file is followed, because a reload compares its result with this global.
  app.set_global(Current{std::move(loaded.settings), std::move(loaded.unreadable), {}, {}});
  panels::init_panels(app_id, app);
  auto file = platform::suite_settings_file();
  ulvo_base::Status followed = file ? follow_folder(*file, app) : ulvo_base::Status(file.error());
  if (!followed) {
    ulvo_base::log::error(kLogTarget, "settings: changes from other apps are not followed: {}",
                          followed.error().chain());
  }
}

void apply_loaded_settings(LoadedSettings loaded, ulvo_gui::App& app) {
  const Current& current = app.global<Current>();
  // The error text is compared as well. If the defaults were in force and the file then becomes
  // unreadable, the settings are equal on both sides, but the new text must still reach `Current`.
  if (same_settings(current.settings, loaded.settings) && current.unreadable == loaded.unreadable) return;
  ulvo_base::log::info(kLogTarget, "settings: changed on disk");
  app.update_global<Current>([&](Current& now, ulvo_gui::App&) {
    now.settings = std::move(loaded.settings);
    now.unreadable = std::move(loaded.unreadable);
  });
  theme::apply_reduce_motion(app);
  // Worked out from the global after its update above, so the order matters: done earlier, it
  // would give the theme of the old settings.
  auto [sync, appearance] = theme::appearance_from_env(app.global<Current>().settings);
  app.set_global(theme::ThemeSettings{sync, appearance});
  theme::apply_theme(app, false);
  app.refresh_windows();
}

void set_setting_status(std::string_view key, std::optional<std::string> status, ulvo_gui::App& app) {
  app.update_global<Current>([&](Current& current, ulvo_gui::App&) {
    // A failed save leaves any read failure of the key in place, while clearing removes both
    // texts.
    if (status) {
      current.unsaved[std::string(key)] = std::move(*status);
    } else {
      current.unsaved.erase(std::string(key));
      current.app_unreadable.erase(std::string(key));
    }
  });
  app.refresh_windows();
}

ulvo_gui::Task<bool> save_shared_setting(std::string key, nlohmann::ordered_json value,
                                         std::optional<SaveTicket> ticket, ulvo_gui::App& app) {
  return app.spawn([key = std::move(key), value = std::move(value), ticket](ulvo_gui::AsyncApp cx) {
    return finish_shared_save(key, value, ticket, cx);
  });
}

}  // namespace ulvo_ui::settings
