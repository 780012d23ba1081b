#pragma once
// The command line that stashes the work tree's changes. Pure: it builds the argument list of one
// git job; a stash's apply, pop and drop are jobs of their own (work.h).
//
//   enqueue_job(tree, id, git_job(stash_commands::push_stash("wip", false)), cx);
//   // stash push -m wip

#include <string>
#include <vector>

namespace ulvo_tree::stash_commands {

using Argv = std::vector<std::string>;

// The tracked changes, and with `include_untracked` the untracked files too, under `message`
// unless it is empty.
Argv push_stash(const std::string& message, bool include_untracked);

}  // namespace ulvo_tree::stash_commands
