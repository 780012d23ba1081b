/*
 * Finds out the user's names and language from the account entry, the environment and the suite
 * settings. user_full_name passes the entry's comment field to full_name_from_comment, which falls
 * back to USER, and user_names adds further names to that one. system_locale stands apart and
 * makes a language tag from the locale variables.
 */
#include "libs/ulvo-platform/user.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>

#include <fmt/format.h>

#include "libs/ulvo-base/log.h"
#include "libs/ulvo-base/text.h"
#include "libs/ulvo-platform/env.h"
#include "libs/ulvo-platform/settings.h"

namespace ulvo_platform::user {
namespace {

using ulvo_base::Error;
using ulvo_base::ErrorKind;

constexpr std::string_view kTarget = "ulvo_platform::user";

// The variable when it is set and valid Unicode.
std::optional<std::string> unicode_env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || !ulvo_base::is_valid_utf8(value)) return std::nullopt;
  return std::string(value);
}

}  // namespace

ulvo_base::Result<std::string> full_name_from_comment(std::string_view comment) {
  std::string decoded = ulvo_base::utf8_lossy(comment);
  // A view into `decoded`, which has to live as long as it is used.
  std::string_view first = decoded;
  // The name ends at the first comma: "Ada,Room 5" gives "Ada". Without a comma the whole text is
  // taken.
  first = first.substr(0, first.find(','));
  std::string name(ulvo_base::trim_unicode_whitespace(first));
  if (!name.empty()) return name;

  ulvo_base::log::info(kTarget, "user: no full name; the login name signs");
  const char* login = std::getenv("USER");
  if (login == nullptr) return Error(ErrorKind::Other, "no USER: environment variable not found");
  if (!ulvo_base::is_valid_utf8(login)) {
    return Error(ErrorKind::Other, fmt::format("no USER: environment variable was not valid unicode: {}",
                                               ulvo_base::quoted(ulvo_base::utf8_lossy(login))));
  }
  return std::string(login);
}

ulvo_base::Result<std::string> user_full_name() {
  long size_hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when the system states no size; 16384 bytes then serve. The strings of the
  // entry are stored in this buffer, so it must outlive their use.
  std::vector<char> buffer(size_hint > 0 ? static_cast<std::size_t>(size_hint) : 16384);
  struct passwd entry {};
  struct passwd* found = nullptr;
  int failure = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
  // getpwuid_r returns the error number itself. Zero with no entry found means that the user id is
  // unknown, reported below as ENOENT.
  if (failure != 0) return Error::from_errno(failure);
  if (found == nullptr) return Error::from_errno(ENOENT);
  return full_name_from_comment(found->pw_gecos != nullptr ? found->pw_gecos : "");
}

std::string system_locale() {
  // An explicit choice is returned as it stands, without the rewriting below.
  if (std::optional<std::string> chosen = env::env_text("ULVO_LOCALE")) return *chosen;
  std::optional<std::string> value;
  // The first variable that is not empty wins, in the usual order of precedence.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    std::optional<std::string> candidate = env::env_text(name);
    if (candidate && !candidate->empty()) {
      value = std::move(candidate);
      break;
    }
  }
  if (!value) return "en";
  // "de_DE.UTF-8" becomes "de_DE" and then "de-DE". The cut comes before the comparison below, so
  // "C.UTF-8" also ends as "en".
  std::string tag = value->substr(0, value->find_first_of(".@"));
  for (char& c : tag) {
    if (c == '_') c = '-';
  }
  if (tag == "C" || tag == "POSIX") return "en";
  return tag;
}

ulvo_base::Result<std::vector<std::string>> user_names() {
  auto full = user_full_name();
  if (!full) return full.error();
  auto suite = settings::read_suite_settings();
  if (!suite) return suite.error();
  // Nothing is filtered or merged: when the full name fell back to USER, that name appears twice.
  // A missing variable adds nothing, while unreadable settings fail the whole call.
  std::vector<std::string> names{*full, suite->author};
  for (const char* name : {"USER", "USERNAME"}) {
    if (std::optional<std::string> value = unicode_env(name)) names.push_back(*value);
  }
  return names;
}

}  // namespace ulvo_platform::user
