#pragma once
// The command lines that add, remove and prune linked work trees. Pure: each builds the argument
// list of one git job; a folder goes to git as its own bytes and a branch name as a name.
//
//   confirm_then_run(tree, "tree.worktree.remove", shown, worktree_commands::remove_worktree(path), cx);
//   // worktree remove -- {path}

#include <filesystem>
#include <string>
#include <vector>

namespace ulvo_tree::worktree_commands {

using Argv = std::vector<std::string>;

// A work tree at `folder` on `branch`: a new branch of that name with `new_branch`, HEAD's commit
// detached when `branch` is empty.
Argv add_worktree(const std::filesystem::path& folder, const std::string& branch, bool new_branch);
Argv remove_worktree(const std::filesystem::path& folder);
// Forgets the work trees whose folders are gone.
Argv prune_worktrees();

}  // namespace ulvo_tree::worktree_commands
