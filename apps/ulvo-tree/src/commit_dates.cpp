/*
 * Turns seconds since the epoch into text to the minute: 0 gives "1970-01-01 00:00" in UTC. Both
 * bounds are accepted, and a value past them, or one that fails both conversions, is logged and
 * returned as its decimal digits.
 */
#include "apps/ulvo-tree/src/commit_dates.h"

#include <ctime>
#include <string>

#include "libs/ulvo-base/log.h"

namespace ulvo_tree::tree {

ulvo_components::git::diff::SharedText format_commit_date(std::int64_t seconds) {
  using ulvo_components::git::diff::SharedText;
  if (seconds < kEarliestDate || seconds > kLatestDate) {
    ulvo_base::log::warn(kDatesLogTarget, "tree: time {} is out of range: {}", seconds, "outside the years 0 to 9999");
    return SharedText(std::to_string(seconds));
  }
  const auto time = static_cast<std::time_t>(seconds);
  std::tm parts{};
  // gmtime_r runs only when localtime_r returns null, so the warning needs both to fail.
  if (!localtime_r(&time, &parts) && !gmtime_r(&time, &parts)) {
    ulvo_base::log::warn(kDatesLogTarget, "tree: time {} is out of range: {}", seconds, "it did not convert");
    return SharedText(std::to_string(seconds));
  }
  char text[32];
  const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &parts);
  return SharedText(std::string(text, length));
}

}  // namespace ulvo_tree::tree
