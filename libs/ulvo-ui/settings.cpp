#include "libs/ulvo-ui/settings.h"

#include <chrono>
#include <system_error>

#include "libs/ulvo-base/channel.h"
#include "libs/ulvo-base/log.h"
#include "libs/ulvo-gui/app.h"
#include "libs/ulvo-platform/watch.h"
#include "libs/ulvo-ui/settings/panels.h"
#include "libs/ulvo-ui/theme.h"

namespace ulvo_ui::settings {

namespace platform = ulvo_platform::settings;
using ulvo_platform::watch::FolderWatcher;

namespace {

constexpr auto kSettle = std::chrono::milliseconds(150);

struct ChangeNotice {};

bool same_settings(const SuiteSettings& a, const SuiteSettings& b) {
  return a.appearance == b.appearance && a.language == b.language && a.motion == b.motion &&
         a.check_updates == b.check_updates && a.omarchy_sync == b.omarchy_sync && a.author == b.author;
}

// On the watcher's thread: one notice per event that may have changed the settings file.
void settings_folder_event(const std::filesystem::path& file, ulvo_base::Sender<ChangeNotice>& notices,
                           ulvo_base::Result<ulvo_platform::watch::WatchEvent> event) {
  if (!event) {
    ulvo_base::log::warn(kLogTarget, "settings: watching failed: {}", event.error().chain());
    return;
  }
  if (!ulvo_platform::watch::counts_as_change(event->kind)) return;
  for (const auto& path : event->paths) {
    if (path.filename() == file.filename()) {
      (void)notices.send(ChangeNotice{});
      return;
    }
  }
}

ulvo_gui::Task<LoadedSettings> load_settings_task(ulvo_gui::AsyncApp cx) {
  auto load = [] { return load_current_settings(); };
  co_return co_await cx.background().spawn(load);
}

// Reloads once per burst of folder events; the watcher lives as long as this task.
ulvo_gui::Task<void> follow_suite_settings(ulvo_base::Receiver<ChangeNotice> notices,
                                           [[maybe_unused]] std::shared_ptr<FolderWatcher> watcher,
                                           ulvo_gui::AsyncApp cx) {
  for (;;) {
    auto notice = co_await cx.foreground().receive(notices);
    if (!notice) co_return;
    co_await cx.foreground().timer(kSettle);
    while (notices.try_recv()) {
    }
    LoadedSettings loaded = co_await load_settings_task(cx);
    apply_loaded_settings(std::move(loaded), cx.app());
  }
}

ulvo_base::Status follow_folder(const std::filesystem::path& file, ulvo_gui::App& app) {
  std::error_code failed;
  std::filesystem::create_directories(file.parent_path(), failed);
  if (failed) {
    return ulvo_base::Error(ulvo_base::ErrorKind::Other,
                            fmt::format("cannot create {}: {}", file.parent_path().string(), failed.message()));
  }
  auto [sender, receiver] = ulvo_base::unbounded_channel<ChangeNotice>();
  auto started = FolderWatcher::start([file, sender = std::move(sender)](auto event) mutable {
    settings_folder_event(file, sender, std::move(event));
  });
  if (!started) return started.error();
  std::shared_ptr<FolderWatcher> watcher = std::move(started).value();
  if (auto watched = watcher->watch(file.parent_path()); !watched) return watched.error();
  app.spawn([receiver = std::move(receiver), watcher](ulvo_gui::AsyncApp cx) mutable {
       return follow_suite_settings(std::move(receiver), std::move(watcher), cx);
     })
      .detach();
  return {};
}

ulvo_gui::Task<bool> finish_shared_save(std::string key, nlohmann::ordered_json value,
                                        std::optional<SaveTicket> ticket, ulvo_gui::AsyncApp cx) {
  auto save = [key, value = std::move(value), ticket] { return platform::save_suite_setting_if_current(key, value, ticket); };
  ulvo_base::Result<bool> saved = co_await cx.background().spawn(save);
  // The file is read back whatever the save did: another app may have changed it meanwhile.
  LoadedSettings loaded = co_await load_settings_task(cx);
  ulvo_gui::App& app = cx.app();
  apply_loaded_settings(std::move(loaded), app);
  if (!saved) {
    ulvo_base::log::error(kLogTarget, "settings: {} not saved: {}", key, saved.error().chain());
    set_setting_status("shared", saved.error().chain(), app);
    co_return false;
  }
  set_setting_status("shared", std::nullopt, app);
  co_return *saved;
}

// What saves that were killed before their rename left behind in the two settings folders.
void remove_leftovers(ulvo_platform::apps::App app_id) {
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
  if (same_settings(current.settings, loaded.settings) && current.unreadable == loaded.unreadable) return;
  ulvo_base::log::info(kLogTarget, "settings: changed on disk");
  app.update_global<Current>([&](Current& now, ulvo_gui::App&) {
    now.settings = std::move(loaded.settings);
    now.unreadable = std::move(loaded.unreadable);
  });
  theme::apply_reduce_motion(app);
  auto [sync, appearance] = theme::appearance_from_env(app.global<Current>().settings);
  app.set_global(theme::ThemeSettings{sync, appearance});
  theme::apply_theme(app, false);
  app.refresh_windows();
}

void set_setting_status(std::string_view key, std::optional<std::string> status, ulvo_gui::App& app) {
  app.update_global<Current>([&](Current& current, ulvo_gui::App&) {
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
