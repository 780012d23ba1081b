#pragma once
// Bringing an open repository's state up to date: one status read in flight per repository, a
// request during it turned into exactly one more read, and once the status is stored the views
// that depend on it catch up (the shown change, the History when the refs moved, the identity,
// the interrupted operation, and the refs and places when they were read before).

#include <string>
#include <string_view>
#include <variant>

#include "apps/ulvo-tree/src/git/read_result.h"
#include "apps/ulvo-tree/src/git/status.h"
#include "apps/ulvo-tree/src/workspace/tree.h"

namespace ulvo_tree::tree {

// The ref and operation commands' log target (dialogs/ref_commands.h): the read of the
// interrupted operation they end in logs under it too.
inline constexpr std::string_view kMovesLogTarget = "ulvo_tree::moves";
// Starts a status read, or marks the one running to be repeated. Nothing without git or without
// that repository.
void refresh_repo(Ruvo& tree, RepoId id, TreeContext& cx);

// Stores a status read's result and starts the reads that follow it; a result for a repository
// that was closed meanwhile is dropped.
void finish_refresh(Ruvo& tree, RepoId id, ReadResult<status::WorkStatus> result, TreeContext& cx);

// The first read of the selected tab's data for `repo`, unless it was read or is being read:
// what choosing a tab and a repository becoming current both start.
void start_first_read(Ruvo& tree, RepoId id, TreeContext& cx);

// Reads the interrupted operation in the background into the repository's `operation`, kept only
// while no later read was started.
void load_operation(Ruvo& tree, RepoId id, TreeContext& cx);

}  // namespace ulvo_tree::tree
