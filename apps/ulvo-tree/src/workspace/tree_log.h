#pragma once
// The workspace's own log target, under which the files it keeps (the drafts) log too.

#include <string_view>

namespace ulvo_tree::tree {

inline constexpr std::string_view kLogTarget = "ulvo_tree::tree";

}  // namespace ulvo_tree::tree
