/*
 * Looks variables up with getenv on every call and keeps nothing between calls. Text passes
 * through a lossy UTF-8 conversion and flags are read from that text, while the home folder is
 * built from the raw bytes, so a path that is not valid UTF-8 stays intact.
 */
#include "libs/ulvo-platform/env.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "libs/ulvo-base/log.h"
#include "libs/ulvo-base/text.h"

namespace ulvo_platform::env {
namespace {

constexpr std::string_view kTarget = "ulvo_platform::env";

const char* raw_env(std::string_view name) { return std::getenv(std::string(name).c_str()); }

// sysconf answers -1 when it has no size to suggest, and 16384 bytes are used then. A user without
// an entry gives a zero return with `found` still null, so both are tested.
std::optional<std::filesystem::path> password_home() {
  long size_hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size_hint > 0 ? static_cast<std::size_t>(size_hint) : 16384);
  struct passwd entry {};
  struct passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
      found->pw_dir == nullptr || found->pw_dir[0] == '\0') {
    return std::nullopt;
  }
  return std::filesystem::path(found->pw_dir);
}

}  // namespace

std::optional<std::string> env_text(std::string_view name) {
  const char* value = raw_env(name);
  if (value == nullptr) return std::nullopt;
  return ulvo_base::utf8_lossy(value);
}

Flag env_flag(std::string_view name) {
  std::optional<std::string> value = env_text(name);
  if (!value) return Flag::Unset;
  if (*value == "1") return Flag::Yes;
  if (*value == "0") return Flag::No;
  ulvo_base::log::warn(kTarget, "env: {}={} is not 0 or 1, ignored", name, *value);
  return Flag::Unset;
}

std::optional<std::filesystem::path> home_dir() {
  const char* home = raw_env("HOME");
  if (home != nullptr && home[0] != '\0') return std::filesystem::path(home);
  return password_home();
}

}  // namespace ulvo_platform::env
