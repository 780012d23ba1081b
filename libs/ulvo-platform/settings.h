#pragma once
// The suite's and each app's `settings.json`: read whole, written one top-level key at a time
// under the folder's `.settings.lock`, so that several processes can change different keys of one
// file without losing each other's writes.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "libs/ulvo-base/error.h"
#include "libs/ulvo-platform/apps.h"

namespace ulvo_platform::settings {

// A settings file's object, in the file's key order (include <nlohmann/json.hpp> to use it).
using SettingsMap = nlohmann::ordered_json;

// A save counter shared by whoever asks for saves, and the value it had when this save was asked.
// A ticketed save runs only when the counter still equals its ticket once the lock is taken.
struct SaveTicket {
  std::shared_ptr<std::atomic<std::uint64_t>> counter;
  std::uint64_t ticket = 0;
};

enum class Appearance : std::uint8_t { System = 0, Light = 1, Dark = 2 };
enum class Language : std::uint8_t { System = 0, EnUs = 1, ZhCn = 2 };
enum class Motion : std::uint8_t { System = 0, Reduce = 1, Full = 2 };

// The suite file's shared keys.
struct SuiteSettings {
  std::string author;
  Appearance appearance = Appearance::System;
  Language language = Language::System;
  Motion motion = Motion::System;
  bool check_updates = false;
  bool omarchy_sync = true;
};

// `settings.json` in the app folder / the suite folder; the folder error has kind Other.
ulvo_base::Result<std::filesystem::path> app_settings_file(apps::App app);
ulvo_base::Result<std::filesystem::path> suite_settings_file();

// The file's object with `version` kept; a missing file is an empty object. Bad JSON, a value
// that is not an object, and a version other than 0 or 1 are InvalidData errors naming the path.
ulvo_base::Result<SettingsMap> load_settings(const std::filesystem::path& path);

// Sets one top-level key (in place, or at the end) and `version` 1, reloading the file under the
// lock first so that keys saved by others meanwhile survive.
ulvo_base::Status save_setting(const std::filesystem::path& path, std::string_view key, const SettingsMap& value);
// The same save, skipped (answer false) when the ticket's counter moved on while it waited.
ulvo_base::Result<bool> save_settings_if_current(const std::filesystem::path& path, std::string_view key,
                                                 const SettingsMap& value, const std::optional<SaveTicket>& ticket);

// A save of one key of the suite file that is refused, and writes nothing, while the file's shared
// keys do not read: a file whose keys the app cannot read keeps its defaults in force, and
// a change that would only be written, never seen, is not taken.
ulvo_base::Result<bool> save_suite_setting_if_current(std::string_view key, const SettingsMap& value,
                                                      const std::optional<SaveTicket>& ticket);

// Removes what saves killed before their rename left in `folder`: regular files with the names
// that `create_temp_file` draws, last written before `started`. Only while no one else holds the
// folder's lock: a holder may be writing one, and this never waits. Answers how many went.
ulvo_base::Result<std::size_t> remove_leftover_temp_files(const std::filesystem::path& folder,
                                                          std::filesystem::file_time_type started);

ulvo_base::Result<SuiteSettings> read_suite_settings();
// The typed view; the first key (appearance, language, motion, check_updates, omarchy_sync,
// author) whose value is not accepted fails it with "settings: {key} cannot be {json}".
ulvo_base::Result<SuiteSettings> parse_suite_settings(const SettingsMap& map);

}  // namespace ulvo_platform::settings
