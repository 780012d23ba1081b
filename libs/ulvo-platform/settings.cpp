/*
 * Reads and writes JSON settings files, one key at a time. A load goes through read_whole and
 * parse_settings, which refuse content they cannot fully account for. A save runs in save_key: it
 * takes the folder's lock, rereads the file, changes the key and has write_replacing swap in a
 * complete new file. The lock must cover both the read and the write, or two savers would undo
 * each other's keys; plain loads take no lock, since the rename shows them either the old file or
 * the new one. The suite's functions add typed checks through parse_suite_settings.
 */
#include "libs/ulvo-platform/settings.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <system_error>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "libs/ulvo-base/fd.h"
#include "libs/ulvo-base/files.h"
#include "libs/ulvo-base/log.h"
#include "libs/ulvo-base/text.h"
#include "libs/ulvo-files/save.h"

namespace ulvo_platform::settings {
namespace {

namespace fs = std::filesystem;
using ulvo_base::Error;
using ulvo_base::ErrorKind;
using ulvo_base::Result;
using ulvo_base::Status;

constexpr std::string_view kTarget = "ulvo_platform::settings";
// Containers that may be open at once. The outermost one starts at depth 0, so 128 levels pass and
// the 129th is refused.
constexpr int kMaxNesting = 128;
// Far above any settings file a person or the program writes; a file past it is refused whole.
constexpr std::size_t kSettingsFileLimit = 16 << 20;

// Thrown from inside the parse callback. It is unrelated to the reader's own exceptions, so
// parse_settings can catch it apart and give its own message.
struct TooDeep {};

Error invalid(const fs::path& path, std::string_view what) {
  return Error(ErrorKind::InvalidData, fmt::format("{}: {}", path.string(), what));
}

// The reader's own description without its "[json.exception.parse_error.101] " tag.
std::string reader_description(const nlohmann::json::exception& error) {
  std::string_view text = error.what();
  if (!text.empty() && text.front() == '[') {
    if (std::size_t end = text.find("] "); end != std::string_view::npos) text.remove_prefix(end + 2);
  }
  return std::string(text);
}

// The whole file, or nothing when it does not exist. Errors name the file.
Result<std::optional<std::string>> read_whole(const fs::path& path) {
  auto content = ulvo_base::read_file(path, kSettingsFileLimit);
  if (!content) {
    if (content.error().os_code() == ENOENT) return std::optional<std::string>();
    return content.error();
  }
  return std::optional<std::string>(std::move(*content));
}

// The reader takes a NUL byte for the end of its input, so whatever follows one would pass
// unread and vanish at the next save. JSON has no place for that byte outside an escape.
std::optional<Error> nul_byte(const fs::path& path, std::string_view text) {
  const std::size_t at = text.find('\0');
  if (at == std::string_view::npos) return std::nullopt;
  const std::string_view before = text.substr(0, at);
  const std::size_t line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
  const std::size_t last_feed = before.rfind('\n');
  const std::size_t column = at - (last_feed == std::string_view::npos ? 0 : last_feed + 1) + 1;
  return invalid(path, fmt::format("a NUL byte at line {}, column {}", line, column));
}

Result<SettingsMap> parse_settings(const fs::path& path, const std::string& text) {
  if (auto nul = nul_byte(path, text)) return *nul;
  SettingsMap map;
  try {
    // The reader is not recursive, but a file nested without end is refused all the same.
    map = SettingsMap::parse(text, [](int depth, nlohmann::json::parse_event_t event, SettingsMap&) {
      if ((event == nlohmann::json::parse_event_t::object_start ||
           event == nlohmann::json::parse_event_t::array_start) &&
          depth >= kMaxNesting) {
        throw TooDeep{};
      }
      return true;
    });
  } catch (const nlohmann::json::exception& error) {
    return invalid(path, reader_description(error));
  } catch (const TooDeep&) {
    return invalid(path, "recursion limit exceeded");
  }
  if (!map.is_object()) return invalid(path, "not a JSON object");
  // A file without a version is accepted. Of those with one, only the integers 0 and 1 pass: 2 is
  // refused, and so is 1.0, because it is not stored as an integer.
  if (auto version = map.find("version"); version != map.end()) {
    if (!version->is_number()) return invalid(path, "the version is not a number");
    bool readable = version->is_number_integer() && (*version == 0 || *version == 1);
    if (!readable) return invalid(path, fmt::format("version {} is newer than this Ulvo reads", version->dump()));
  }
  return map;
}

// The held `.settings.lock` of one folder; released (unlock, then close) when dropped.
class FolderLock {
 public:
  // Waits as long as another holder keeps it; `wait` false answers nothing at once instead.
  static Result<std::optional<FolderLock>> take(const fs::path& folder, bool wait = true) {
    // The lock has a file of its own because a save replaces settings.json by rename: a lock on
    // the old file would not stop someone opening the new one. The lock file is left in place; its
    // mere existence blocks nobody, as flock ends with the descriptor.
    fs::path lock_path = folder / ".settings.lock";
    auto opened = ulvo_base::open_regular_file(lock_path, O_WRONLY | O_CREAT, 0666);
    if (!opened) return opened.error();
    const int fd = *opened;
    while (::flock(fd, wait ? LOCK_EX : LOCK_EX | LOCK_NB) != 0) {
      if (errno == EINTR) continue;
      // Kept before close, which may overwrite errno.
      int saved = errno;
      ::close(fd);
      if (saved == EWOULDBLOCK && !wait) return std::optional<FolderLock>();
      return Error::from_errno(saved, lock_path.string());
    }
    return std::optional<FolderLock>(FolderLock(fd));
  }
  // The source gives up its descriptor, so destroying it neither unlocks nor closes what the new
  // object holds.
  FolderLock(FolderLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  FolderLock& operator=(FolderLock&&) = delete;
  ~FolderLock() {
    if (fd_ < 0) return;
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
  }

 private:
  explicit FolderLock(int fd) : fd_(fd) {}
  int fd_;
};

// Puts the settings path in front of the cause and keeps the error's kind.
Error about(const fs::path& path, const Error& error) {
  return Error(error.kind(), fmt::format("{}: {}", path.string(), error.text()));
}

// Through a link, the file it points to is replaced and the link stays.
Status write_replacing(const fs::path& path, const SettingsMap& map) {
  auto target = ulvo_files::save::resolve_save_path(path);
  if (!target) return about(path, target.error());
  // Text that is not valid UTF-8 is written with replacement characters; the default handler would
  // throw here instead.
  std::string text = map.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
  // Created in the target's own folder, so that the rename stays within one file system and
  // replaces the target in a single step.
  auto temp = ulvo_files::save::create_temp_file(target->parent_path());
  if (!temp) return about(path, temp.error());
  // Content is synced before the rename, so the settings name does not come to point at data still
  // unwritten. On failure the target keeps its old content and the temporary file is removed.
  Status written = ulvo_files::save::write_all_and_sync(temp->fd, text);
  if (written && ::rename(temp->path.c_str(), target->c_str()) != 0) written = Error::from_errno(errno);
  ::close(temp->fd);
  if (!written) {
    ::unlink(temp->path.c_str());
    return about(path, written.error());
  }
  return {};
}

// One key set under the folder's lock. `check`, when given, may refuse the file as it is.
Result<bool> save_key(const fs::path& path, std::string_view key, const SettingsMap& value,
                      const std::optional<SaveTicket>& ticket, Status (*check)(const SettingsMap&)) {
  // Answers true when saved and false when a newer ticket made this save pointless; false is no
  // error and leaves the file untouched. A bare file name has no parent path and is refused, since
  // there would be no folder to lock.
  fs::path folder = path.parent_path();
  if (folder.empty()) return Error(ErrorKind::Other, "settings have no folder");
  std::error_code created;
  fs::create_directories(folder, created);
  if (created) return Error::from_errno(created.value(), folder.string());

  auto lock = FolderLock::take(folder);
  if (!lock) return lock.error();
  // Checked only after the lock is held, because the counter may move during the wait. If this
  // save holds ticket 3 and the counter now reads 4, it gives way. A ticket without a counter
  // counts as none.
  if (ticket && ticket->counter && ticket->counter->load() != ticket->ticket) {
    ulvo_base::log::info(kTarget, "settings: {} overtaken while waiting", key);
    return false;
  }
  // Reread under the lock so that keys saved by others meanwhile are kept. A file that cannot be
  // parsed ends the save here and is not overwritten.
  auto map = load_settings(path);
  if (!map) return map.error();
  if (check) {
    if (Status readable = check(*map); !readable) return readable.error();
  }
  (*map)[std::string(key)] = value;
  (*map)["version"] = 1;
  // The version was set after the key, so the file is written as version 1 even if it was read as
  // 0 or had none.
  if (Status written = write_replacing(path, *map); !written) return written.error();
  ulvo_base::log::info(kTarget, "settings: {} saved in {}", key, path.string());
  return true;
}

// Used as save_key's check: it parses the typed suite keys just to learn whether they are
// readable, and drops the result.
Status suite_keys_readable(const SettingsMap& map) {
  auto suite = parse_suite_settings(map);
  if (!suite) return suite.error();
  return {};
}

}  // namespace

Result<fs::path> app_settings_file(apps::App app) {
  auto folder = apps::app_dir(app);
  if (!folder) return Error(ErrorKind::Other, folder.error().text());
  return *folder / "settings.json";
}

Result<fs::path> suite_settings_file() {
  auto folder = apps::suite_dir();
  if (!folder) return Error(ErrorKind::Other, folder.error().text());
  return *folder / "settings.json";
}

// A missing file is an empty object, so a first save can start from it. An existing but empty file
// is a parse error.
Result<SettingsMap> load_settings(const fs::path& path) {
  auto text = read_whole(path);
  if (!text) return text.error();
  if (!text->has_value()) return SettingsMap::object();
  return parse_settings(path, **text);
}

Result<bool> save_settings_if_current(const fs::path& path, std::string_view key, const SettingsMap& value,
                                      const std::optional<SaveTicket>& ticket) {
  return save_key(path, key, value, ticket, nullptr);
}

Result<bool> save_suite_setting_if_current(std::string_view key, const SettingsMap& value,
                                           const std::optional<SaveTicket>& ticket) {
  auto path = suite_settings_file();
  if (!path) return path.error();
  return save_key(*path, key, value, ticket, suite_keys_readable);
}

Result<std::size_t> remove_leftover_temp_files(const fs::path& folder, fs::file_time_type started) {
  // Does not wait: if another holder is busy with the folder, the cleanup is skipped and 0 is
  // returned.
  auto lock = FolderLock::take(folder, false);
  if (!lock) {
    // No folder yet: nothing was ever saved there.
    if (lock.error().os_code() == ENOENT) return std::size_t{0};
    return lock.error();
  }
  if (!*lock) return std::size_t{0};
  std::size_t removed = 0;
  std::error_code failed;
  // A failed step sets `failed` and ends the loop, and the error is returned even if some files
  // were already removed. Trouble with a single entry goes to `unreadable` instead and only skips
  // that entry.
  for (fs::directory_iterator entry(folder, failed), end; !failed && entry != end; entry.increment(failed)) {
    if (!ulvo_files::save::is_temp_file_name(entry->path().filename().string())) continue;
    std::error_code unreadable;
    // A link, a folder or anything else of that name is not what a save leaves.
    if (!entry->is_regular_file(unreadable) || entry->is_symlink(unreadable)) continue;
    const fs::file_time_type written = entry->last_write_time(unreadable);
    // Only files last written before `started` go; one written at that very moment or later may
    // belong to a save still under way.
    if (unreadable || written >= started) continue;
    if (fs::remove(entry->path(), unreadable)) ++removed;
  }
  if (failed) return Error::from_errno(failed.value(), folder.string());
  if (removed > 0) ulvo_base::log::info(kTarget, "settings: removed {} leftover temporary files in {}", removed, folder.string());
  return removed;
}

Status save_setting(const fs::path& path, std::string_view key, const SettingsMap& value) {
  // Without a ticket the save cannot be overtaken, so the result is never false and nothing is
  // lost by dropping it.
  auto saved = save_settings_if_current(path, key, value, std::nullopt);
  if (!saved) return saved.error();
  return {};
}

Result<SuiteSettings> read_suite_settings() {
  auto path = suite_settings_file();
  if (!path) return path.error();
  auto map = load_settings(*path);
  if (!map) return map.error();
  return parse_suite_settings(*map);
}

namespace {

// The value is shown as JSON, so a string keeps its quotes: a motion of "fast" gives `settings:
// motion cannot be "fast"`.
Error refused(std::string_view key, const SettingsMap& value) {
  return Error(ErrorKind::InvalidData, fmt::format("settings: {} cannot be {}", key, value.dump()));
}

// A string key whose accepted texts are its enumeration's values in order.
template <class Enum, std::size_t N>
Status read_choice(const SettingsMap& map, std::string_view key, const std::array<std::string_view, N>& texts,
                   Enum& out) {
  auto found = map.find(std::string(key));
  // An absent key is fine and leaves `out` at the default its caller gave it.
  if (found == map.end()) return {};
  if (found->is_string()) {
    const auto& text = found->template get_ref<const std::string&>();
    for (std::size_t i = 0; i < N; ++i) {
      if (text == texts[i]) {
        // The position in `texts` becomes the enumerator, so "dark", third among the appearances,
        // yields the value 2. Matching is exact: "Dark" is refused.
        out = static_cast<Enum>(i);
        return {};
      }
    }
  }
  return refused(key, *found);
}

Status read_bool(const SettingsMap& map, std::string_view key, bool& out) {
  auto found = map.find(std::string(key));
  if (found == map.end()) return {};
  if (!found->is_boolean()) return refused(key, *found);
  out = found->get<bool>();
  return {};
}

}  // namespace

Result<SuiteSettings> parse_suite_settings(const SettingsMap& map) {
  SuiteSettings suite;
  // The order of these texts must follow the enumerators, counted from zero; reordering either
  // side alone would silently change what a stored text means.
  constexpr std::array<std::string_view, 3> kAppearances = {"system", "light", "dark"};
  constexpr std::array<std::string_view, 3> kLanguages = {"system", "en-US", "zh-CN"};
  constexpr std::array<std::string_view, 3> kMotions = {"system", "reduce", "full"};
  // The five reads run in this order before the first result is looked at. With several bad keys
  // the earliest in the list is reported, and the partly filled suite is not returned.
  for (Status step : {read_choice(map, "appearance", kAppearances, suite.appearance),
                      read_choice(map, "language", kLanguages, suite.language),
                      read_choice(map, "motion", kMotions, suite.motion),
                      read_bool(map, "check_updates", suite.check_updates),
                      read_bool(map, "omarchy_sync", suite.omarchy_sync)}) {
    if (!step) return step.error();
  }
  // Surrounding whitespace is trimmed for the caller only; the map, and so the file, keeps the
  // text as it was. Keys not named here are ignored.
  if (auto author = map.find("author"); author != map.end()) {
    if (!author->is_string()) return refused("author", *author);
    suite.author = std::string(ulvo_base::trim_unicode_whitespace(author->get_ref<const std::string&>()));
  }
  return suite;
}

}  // namespace ulvo_platform::settings
