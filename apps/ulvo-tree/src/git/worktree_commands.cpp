#include "apps/ulvo-tree/src/git/worktree_commands.h"

namespace ulvo_tree::worktree_commands {

// The folder's own bytes: a name that is not UTF-8 still names that folder.
Argv add_worktree(const std::filesystem::path& folder, const std::string& branch, bool new_branch) {
  const std::string& path = folder.native();
  if (branch.empty()) return {"worktree", "add", "--detach", "--", path};
  // `-b` takes the name as its option's value.
  if (new_branch) return {"worktree", "add", "-b", branch, "--", path};
  return {"worktree", "add", "--", path, branch};
}

Argv remove_worktree(const std::filesystem::path& folder) { return {"worktree", "remove", "--", folder.native()}; }

Argv prune_worktrees() { return {"worktree", "prune"}; }

}  // namespace ulvo_tree::worktree_commands
