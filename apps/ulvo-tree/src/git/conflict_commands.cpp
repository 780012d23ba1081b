/*
 * Builds git argument lists in which "--" keeps a path like "-f" from being an option.
 */
#include "apps/ulvo-tree/src/git/conflict_commands.h"

namespace ulvo_tree::conflict_commands {

// Leaves the path unmerged in the index until it is added.
Argv check_out_side(bool ours, const std::string& path) { return {"checkout", ours ? "--ours" : "--theirs", "--", path}; }

Argv mark_resolved(const std::string& path) { return {"add", "--", path}; }

Argv resolve_as_deleted(const std::string& path) { return {"rm", "--", path}; }

}  // namespace ulvo_tree::conflict_commands
