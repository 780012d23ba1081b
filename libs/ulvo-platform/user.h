#pragma once
// Who the user is: the full name that signs, the locale the texts follow, and every name by which
// a report may mention them.

#include <string>
#include <string_view>
#include <vector>

#include "libs/ulvo-base/error.h"

namespace ulvo_platform::user {

// The password database's comment field up to its first comma, trimmed; when that is empty,
// `USER` as it stands.
ulvo_base::Result<std::string> user_full_name();
// Steps after the database lookup, given the entry's comment field.
ulvo_base::Result<std::string> full_name_from_comment(std::string_view comment);

// A locale tag such as "en-US": `ULVO_LOCALE` as given, else the first non-empty of `LC_ALL`,
// `LC_MESSAGES`, `LANG`, cut at "." or "@", underscores made hyphens, "C" and "POSIX" read as
// "en"; "en" when none is set.
std::string system_locale();

// The full name, the suite's `author`, `USER` and `USERNAME` (when set and valid Unicode), in
// that order, neither deduplicated nor dropped when empty.
ulvo_base::Result<std::vector<std::string>> user_names();

}  // namespace ulvo_platform::user
