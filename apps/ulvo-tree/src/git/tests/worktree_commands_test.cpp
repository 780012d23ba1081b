/*
 * Puts each name of a shared list in the place of a folder, an existing branch and a new branch,
 * and pairs the git worktree arguments built from it with the exact list expected.
 */
#include "apps/ulvo-tree/src/git/worktree_commands.h"

#include <gtest/gtest.h>

#include "apps/ulvo-tree/src/git/tests/hostile_names.h"

namespace ulvo_tree::worktree_commands {
namespace {

using hostile_names::expect_rows;
using hostile_names::kNames;

TEST(WorktreeCommandArgv, FoldersAndBranchesAreNames) {
  EXPECT_EQ(prune_worktrees(), (Argv{"worktree", "prune"}));
  for (const std::string& name : kNames) {
    // After "--" git reads a name such as "-f" as a folder or branch, not an option. A new
    // branch's name must come earlier, as the value of "-b". An empty branch asks for "--detach".
    expect_rows(name, {
        {"add detached", add_worktree(name, "", false), {"worktree", "add", "--detach", "--", name}},
        {"add on a branch", add_worktree("../tree", name, false), {"worktree", "add", "--", "../tree", name}},
        {"add on a new branch", add_worktree("../tree", name, true), {"worktree", "add", "-b", name, "--", "../tree"},
         "-b"},
        {"add a new branch in", add_worktree(name, "topic", true), {"worktree", "add", "-b", "topic", "--", name}},
        {"remove", remove_worktree(name), {"worktree", "remove", "--", name}},
    });
  }
}

}  // namespace
}  // namespace ulvo_tree::worktree_commands
