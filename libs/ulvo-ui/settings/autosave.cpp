/*
 * Holds an on/off switch in memory and writes it to the app's settings file in the background. A
 * change takes effect in the `Autosave` global at once, gets the next revision number and starts a
 * write carrying that number. The write is checked against the latest revision twice, when its
 * task starts and again in the save through the ticket, so an older change does not replace a
 * newer one. The global must be installed by `init_autosave` before `set_autosave` runs, and
 * `Current` before both, because failures are recorded there.
 */
#include "libs/ulvo-ui/settings/autosave.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>
#include <string>

#include "libs/ulvo-base/log.h"
#include "libs/ulvo-ui/settings.h"

namespace ulvo_ui::settings::autosave {

namespace {

namespace platform = ulvo_platform::settings;

constexpr std::string_view kKey = "autosave";

// `file` is filled in before the load, so a file that cannot be read still leaves a path that a
// later change can be written to.
ulvo_base::Result<bool> read_autosave(ulvo_platform::apps::App app_id, std::optional<std::filesystem::path>& file) {
  auto path = platform::app_settings_file(app_id);
  if (!path) return path.error();
  file = *path;
  auto loaded = platform::load_settings(*path);
  if (!loaded) return loaded.error();
  return autosave_value(*loaded);
}

ulvo_gui::Task<void> save_autosave(std::filesystem::path file, std::uint64_t revision, bool on, ulvo_gui::AsyncApp cx) {
  ulvo_gui::App& app = cx.app();
  const Autosave& now = app.global<Autosave>();
  // With two quick changes, the task of revision 1 may start when the global already says 2; it
  // stops here and the task of revision 2 writes.
  if (now.revision != revision) co_return;  // a later change saves the final value
  platform::SaveTicket ticket{now.saves, revision};
  auto write = [file = std::move(file), on, ticket]() -> ulvo_base::Result<bool> {
    return platform::save_settings_if_current(file, kKey, nlohmann::ordered_json(on), ticket);
  };
  ulvo_base::Result<bool> written = co_await cx.background().spawn(write);
  if (!written) {
    ulvo_base::log::error(kLogTarget, "settings: autosave not saved: {}", written.error().chain());
    set_setting_status(kKey, written.error().chain(), app);
    co_return;
  }
  // Overtaken under the lock: the later change's write decides the status.
  if (*written) set_setting_status(kKey, std::nullopt, app);
}

}  // namespace

ulvo_base::Result<bool> autosave_value(const platform::SettingsMap& settings) {
  auto found = settings.find(kKey);
  if (found == settings.end()) return false;
  // Other types are refused, not converted: a stored 1 or "true" is an error, not on.
  if (!found->is_boolean()) {
    return ulvo_base::Error(ulvo_base::ErrorKind::InvalidData, fmt::format("settings: autosave cannot be {}", found->dump()));
  }
  return found->get<bool>();
}

void init_autosave(ulvo_platform::apps::App app_id, ulvo_gui::App& app) {
  std::optional<std::filesystem::path> file;
  auto value = read_autosave(app_id, file);
  if (!value) {
    const std::string text = value.error().chain();
    ulvo_base::log::error(kLogTarget, "settings: autosave unreadable: {}", text);
    app.update_global<Current>([&](Current& current, ulvo_gui::App&) { current.app_unreadable[std::string(kKey)] = text; });
  }
  Autosave autosave;
  autosave.settings_file = std::move(file);
  // An unreadable value counts as off, the same as a missing one.
  autosave.enabled = value && *value;
  app.set_global(std::move(autosave));
}

void set_autosave(bool on, ulvo_gui::App& app) {
  auto [file, revision] = app.update_global<Autosave>([on](Autosave& autosave, ulvo_gui::App&) {
    autosave.enabled = on;
    ++autosave.revision;
    // Must follow the increment and come before the task is started, since the ticket compares
    // this counter with the revision of the write.
    autosave.saves->store(autosave.revision);
    return std::pair(autosave.settings_file, autosave.revision);
  });
  if (!file) {
    // The switch keeps its new value for this run; only the write is left out.
    set_setting_status(kKey, "no settings file for this app", app);
    return;
  }
  app.spawn([file = *file, revision, on](ulvo_gui::AsyncApp cx) { return save_autosave(file, revision, on, cx); })
      .detach();
}

}  // namespace ulvo_ui::settings::autosave
