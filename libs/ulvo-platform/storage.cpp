/*
 * Measures and clears an app's log and its recovery folder, and reads the limits on recovery
 * copies from the app's settings file. The log is emptied in place at once, while a recovery clear
 * only leaves a marker file that `clear_marked_storage` acts on at a later start. That marker on
 * disk is the only state the two steps share, so a request survives the end of the process.
 * Failures come back as errors that name the path concerned.
 */
#include "libs/ulvo-platform/storage.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "libs/ulvo-base/fd.h"
#include "libs/ulvo-base/log.h"
#include "libs/ulvo-platform/settings.h"

namespace ulvo_platform::storage {

using ulvo_base::Error;
using ulvo_base::ErrorKind;
using ulvo_base::Result;
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kTarget = "ulvo_platform::storage";

// Keeps the text of the folder error but gives it kind Other, whatever kind it had.
Result<fs::path> folder_of(apps::App app) {
  auto folder = apps::app_dir(app);
  if (!folder) return Error(ErrorKind::Other, folder.error().text());
  return std::move(*folder);
}

// Recovery gives `.clear-recovery`. Writing, checking and removing the marker all go through this
// name, so a change here orphans markers already on disk.
fs::path marker_path(const fs::path& folder, StorageKind kind) {
  return folder / fmt::format(".clear-{}", storage_file_name(kind));
}

Error path_error(int errnum, const fs::path& path) { return Error::from_errno(errnum, path.string()); }

// On Linux the filesystem calls used here report errno values, so the code's number can be passed
// on as one.
Error from_error_code(const std::error_code& code, const fs::path& path) { return path_error(code.value(), path); }

// Whether the path exists, without following a link; "not found" is no error.
Result<bool> exists_no_follow(const fs::path& path) {
  // Because lstat looks at the link itself, a link whose target is gone still counts as existing.
  struct stat info {};
  if (::lstat(path.c_str(), &info) == 0) return true;
  if (errno == ENOENT) return false;
  return path_error(errno, path);
}

// A sub-key of `recovery`: a non-negative JSON integer in [low, high], fractions refused.
bool limit_in_range(const settings::SettingsMap& recovery, const char* key, std::uint64_t low, std::uint64_t high) {
  // A value that is no object, a missing key and a number such as 20.0 are all refused here, so a
  // true answer also tells the caller that the key is there.
  if (!recovery.is_object()) return false;
  auto found = recovery.find(key);
  if (found == recovery.end() || !found->is_number_integer()) return false;
  // The JSON library stores integers as unsigned or signed. Each is read in its own type, and the
  // sign is tested before the cast, since -1 cast to unsigned would become the largest value.
  if (found->is_number_unsigned()) {
    auto value = found->get<std::uint64_t>();
    return value >= low && value <= high;
  }
  auto value = found->get<std::int64_t>();
  return value >= 0 && static_cast<std::uint64_t>(value) >= low && static_cast<std::uint64_t>(value) <= high;
}

}  // namespace

std::string_view kind_name(StorageKind kind) { return kind == StorageKind::Log ? "Log" : "Recovery"; }

std::string_view storage_file_name(StorageKind kind) { return kind == StorageKind::Log ? "ulvo.log" : "recovery"; }

Result<std::uint64_t> path_size(const fs::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) {
    if (errno == ENOENT) return std::uint64_t{0};
    return path_error(errno, path);
  }
  // Only what lies below a folder counts, not the folder's own entry: a 10-byte file beside a
  // subfolder holding a 5-byte file gives 15.
  if (!S_ISDIR(info.st_mode)) return static_cast<std::uint64_t>(info.st_size);
  std::uint64_t total = 0;
  std::error_code error;
  fs::directory_iterator entries(path, error);
  if (error) return from_error_code(error, path);
  // A failed increment turns the iterator into the end iterator, so the loop stops as if it were
  // done; the check after it keeps a partial sum from being returned as the total.
  for (fs::directory_iterator end; entries != end; entries.increment(error)) {
    auto size = path_size(entries->path());
    if (!size) return size.error();
    total += *size;
  }
  if (error) return from_error_code(error, path);
  return total;
}

Result<std::vector<std::pair<StorageKind, std::uint64_t>>> storage_usage(apps::App app) {
  auto folder = folder_of(app);
  if (!folder) return folder.error();
  std::vector<std::pair<StorageKind, std::uint64_t>> usage;
  for (StorageKind kind : {StorageKind::Log, StorageKind::Recovery}) {
    auto size = path_size(*folder / storage_file_name(kind));
    if (!size) return size.error();
    usage.emplace_back(kind, *size);
  }
  return usage;
}

ulvo_base::Status clear_storage(apps::App app, StorageKind kind) {
  auto folder = folder_of(app);
  if (!folder) return folder.error();
  if (kind == StorageKind::Log) {
    // Truncated, not replaced: the running logger appends through its own descriptor, so its
    // next record lands at the start of the emptied file.
    fs::path log = *folder / storage_file_name(kind);
    auto opened = ulvo_base::open_regular_file(log, O_WRONLY);
    if (!opened) return opened.error();
    const int fd = *opened;
    if (::ftruncate(fd, 0) != 0) {
      // Saved first, because close may overwrite errno.
      int saved = errno;
      ::close(fd);
      return path_error(saved, log);
    }
    ::close(fd);
    ulvo_base::log::info(kTarget, "storage: {} cleared", kind_name(kind));
    return {};
  }
  std::error_code error;
  // The marker needs its folder, which may not exist yet; an existing one is no error.
  fs::create_directories(*folder, error);
  if (error) return from_error_code(error, *folder);
  fs::path marker = marker_path(*folder, kind);
  // Asking twice is harmless: the second open reuses the one empty marker.
  auto opened = ulvo_base::open_regular_file(marker, O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (!opened) return opened.error();
  ::close(*opened);
  ulvo_base::log::info(kTarget, "storage: {} clears at the next start", kind_name(kind));
  return {};
}

Result<bool> storage_clear_pending(apps::App app, StorageKind kind) {
  auto folder = folder_of(app);
  if (!folder) return folder.error();
  return exists_no_follow(marker_path(*folder, kind));
}

ulvo_base::Status clear_marked_storage(apps::App app) {
  auto folder = folder_of(app);
  if (!folder) return folder.error();
  const StorageKind kind = StorageKind::Recovery;
  fs::path marker = marker_path(*folder, kind);
  // The marker goes last. If the process dies between the two removals, the next start finds the
  // marker, removing the absent folder counts as success, and the marker is then deleted.
  auto marked = exists_no_follow(marker);
  if (!marked) return marked.error();
  if (!*marked) return {};
  fs::path recovery = *folder / storage_file_name(kind);
  std::error_code error;
  // remove_all removes a link itself, never what it points to.
  fs::remove_all(recovery, error);
  if (error) return from_error_code(error, recovery);
  if (::unlink(marker.c_str()) != 0) return path_error(errno, marker);
  ulvo_base::log::info(kTarget, "storage: {} cleared as asked", kind_name(kind));
  return {};
}

Result<RecoveryLimits> recovery_limits(apps::App app) {
  auto file = settings::app_settings_file(app);
  if (!file) return file.error();
  auto map = settings::load_settings(*file);
  if (!map) return map.error();
  auto recovery = map->find("recovery");
  if (recovery == map->end()) return RecoveryLimits{};
  auto refuse = [&](const char* key) {
    return Error(ErrorKind::InvalidData, fmt::format("settings: recovery {} cannot be {}", key, recovery->dump()));
  };
  // The defaults apply only when `recovery` is absent as a whole. `{"keep": 30}` passes the first
  // check and is refused at the second for its missing `megabytes`. After both checks `at` finds
  // its keys, and values of at most 4096 fit 32 bits.
  if (!limit_in_range(*recovery, "keep", 1, 100)) return refuse("keep");
  if (!limit_in_range(*recovery, "megabytes", 1, 4096)) return refuse("megabytes");
  return RecoveryLimits{recovery->at("keep").get<std::uint32_t>(), recovery->at("megabytes").get<std::uint32_t>()};
}

}  // namespace ulvo_platform::storage
