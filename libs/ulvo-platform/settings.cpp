#include "libs/ulvo-platform/settings.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <system_error>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "libs/ulvo-base/fd.h"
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
constexpr int kMaxNesting = 128;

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

// The whole file, or nothing when it does not exist.
Result<std::optional<std::string>> read_whole(const fs::path& path) {
  auto content = ulvo_base::read_whole_file(path);
  if (!content) {
    if (content.error().os_code() == ENOENT) return std::optional<std::string>();
    return content.error();
  }
  return std::optional<std::string>(std::move(*content));
}

Result<SettingsMap> parse_settings(const fs::path& path, const std::string& text) {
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
  static Result<FolderLock> take(const fs::path& folder) {
    fs::path lock_path = folder / ".settings.lock";
    int fd = ::open(lock_path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return Error::from_errno(errno);
    while (::flock(fd, LOCK_EX) != 0) {
      if (errno == EINTR) continue;
      int saved = errno;
      ::close(fd);
      return Error::from_errno(saved);
    }
    return FolderLock(fd);
  }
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

Status write_replacing(const fs::path& path, const fs::path& folder, const SettingsMap& map) {
  std::string text = map.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
  auto temp = ulvo_files::save::create_temp_file(folder);
  if (!temp) return temp.error();
  Status written = ulvo_files::save::write_all_and_sync(temp->fd, text);
  if (written && ::rename(temp->path.c_str(), path.c_str()) != 0) written = Error::from_errno(errno);
  ::close(temp->fd);
  if (!written) ::unlink(temp->path.c_str());
  return written;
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

Result<SettingsMap> load_settings(const fs::path& path) {
  auto text = read_whole(path);
  if (!text) return text.error();
  if (!text->has_value()) return SettingsMap::object();
  return parse_settings(path, **text);
}

Result<bool> save_settings_if_current(const fs::path& path, std::string_view key, const SettingsMap& value,
                                      const std::optional<SaveTicket>& ticket) {
  fs::path folder = path.parent_path();
  if (folder.empty()) return Error(ErrorKind::Other, "settings have no folder");
  std::error_code created;
  fs::create_directories(folder, created);
  if (created) return Error::from_errno(created.value());

  auto lock = FolderLock::take(folder);
  if (!lock) return lock.error();
  if (ticket && ticket->counter && ticket->counter->load() != ticket->ticket) {
    ulvo_base::log::info(kTarget, "settings: {} overtaken while waiting", key);
    return false;
  }
  auto map = load_settings(path);
  if (!map) return map.error();
  (*map)[std::string(key)] = value;
  (*map)["version"] = 1;
  if (Status written = write_replacing(path, folder, *map); !written) return written.error();
  ulvo_base::log::info(kTarget, "settings: {} saved in {}", key, path.string());
  return true;
}

Status save_setting(const fs::path& path, std::string_view key, const SettingsMap& value) {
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

Error refused(std::string_view key, const SettingsMap& value) {
  return Error(ErrorKind::InvalidData, fmt::format("settings: {} cannot be {}", key, value.dump()));
}

// A string key whose accepted texts are its enumeration's values in order.
template <class Enum, std::size_t N>
Status read_choice(const SettingsMap& map, std::string_view key, const std::array<std::string_view, N>& texts,
                   Enum& out) {
  auto found = map.find(std::string(key));
  if (found == map.end()) return {};
  if (found->is_string()) {
    const auto& text = found->template get_ref<const std::string&>();
    for (std::size_t i = 0; i < N; ++i) {
      if (text == texts[i]) {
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
  constexpr std::array<std::string_view, 3> kAppearances = {"system", "light", "dark"};
  constexpr std::array<std::string_view, 3> kLanguages = {"system", "en-US", "zh-CN"};
  constexpr std::array<std::string_view, 3> kMotions = {"system", "reduce", "full"};
  for (Status step : {read_choice(map, "appearance", kAppearances, suite.appearance),
                      read_choice(map, "language", kLanguages, suite.language),
                      read_choice(map, "motion", kMotions, suite.motion),
                      read_bool(map, "check_updates", suite.check_updates),
                      read_bool(map, "omarchy_sync", suite.omarchy_sync)}) {
    if (!step) return step.error();
  }
  if (auto author = map.find("author"); author != map.end()) {
    if (!author->is_string()) return refused("author", *author);
    suite.author = std::string(ulvo_base::trim_unicode_whitespace(author->get_ref<const std::string&>()));
  }
  return suite;
}

}  // namespace ulvo_platform::settings
