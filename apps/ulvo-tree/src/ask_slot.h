#pragma once
// Offering a dialog that comes from background work: it never replaces a dialog that stands. A
// dialog the user asked for goes into the slot directly instead.

#include <string_view>

#include "apps/ulvo-tree/src/asks.h"
#include "apps/ulvo-tree/src/tree.h"

namespace ulvo_tree::tree {

inline constexpr std::string_view kAsksLogTarget = "ulvo_tree::asks";

// Opens `ask` when no dialog stands. Otherwise a failure becomes an error toast "{title}:
// {message}" and any other dialog is dropped with a log line.
void show_ask(Ruvo& tree, asks::Ask ask, TreeContext& cx);

}  // namespace ulvo_tree::tree
