#pragma once
// The one date format of the Git panes: a commit, tag, reflog or blame time as local
// "%Y-%m-%d %H:%M" (UTC when the zone cannot be told). A time git cannot have meant (outside
// the years 0 to 9999) is shown as its seconds, with a warning. The History's reading module
// declares the same function: where both meet, that one serves and this file goes.

#include <cstdint>
#include <string_view>

#include "components/src/git/diff.h"

namespace ulvo_tree::tree {

inline constexpr std::string_view kDatesLogTarget = "ulvo_tree::hist";

// The earliest and latest seconds shown as a date.
inline constexpr std::int64_t kEarliestDate = -377705023201;
inline constexpr std::int64_t kLatestDate = 253402207200;

ulvo_components::git::diff::SharedText format_commit_date(std::int64_t seconds);

}  // namespace ulvo_tree::tree
