#pragma once
// The one date format of the Git panes and the History's rows, and the History's log target,
// under which a date out of every calendar's range is logged too.
//
//   format_commit_date(1709647620);   // "2024-03-05 14:07" in the local time zone

#include <cstdint>
#include <string_view>

#include "components/src/git/diff.h"

namespace ulvo_tree::tree {

inline constexpr std::string_view kHistLogTarget = "ulvo_tree::hist";

// In the local time zone ("2024-03-05 14:07"); a time no calendar holds is logged and shown as
// its seconds.
ulvo_components::git::diff::SharedText format_commit_date(std::int64_t seconds);

}  // namespace ulvo_tree::tree
