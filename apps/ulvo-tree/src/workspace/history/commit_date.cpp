#include "apps/ulvo-tree/src/workspace/history/commit_date.h"

#include <ctime>
#include <string>

#include "libs/ulvo-base/log.h"

namespace ulvo_tree::tree {

using ulvo_components::git::diff::SharedText;

namespace {

// The seconds of year −9999 and of the end of year 9999: what "%Y" writes with four digits.
constexpr std::int64_t kEarliestDate = -377705023201;
constexpr std::int64_t kLatestDate = 253402207200;

}  // namespace

SharedText format_commit_date(std::int64_t seconds) {
  if (seconds < kEarliestDate || seconds > kLatestDate) {
    ulvo_base::log::warn(kHistLogTarget, "tree: time {} is out of range: {}", seconds,
                         "not between years -9999 and 9999");
    return SharedText(std::to_string(seconds));
  }
  const auto time = static_cast<std::time_t>(seconds);
  std::tm parts{};
  if (!localtime_r(&time, &parts)) gmtime_r(&time, &parts);
  char text[32];
  const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &parts);
  return SharedText(std::string_view(text, length));
}

}  // namespace ulvo_tree::tree
