#pragma once
// The branch, tag, stash, worktree and operation commands behind the panes' buttons. Every command is git work queued on a repository (asking first where
// it destroys something) and never waits for git; its effect shows after the state read that
// follows the job.
//
//   switch_branch(tree, "origin/feature", true, cx);   // switch --track refs/remotes/origin/feature
//   stash_action(tree, 2, StashVerb::Drop, cx);         // asks "Drop stash@{2}?" first

#include <string>
#include <string_view>

#include "apps/ulvo-tree/src/git/recover.h"
#include "apps/ulvo-tree/src/workspace/asks.h"
#include "apps/ulvo-tree/src/workspace/refresh.h"
#include "apps/ulvo-tree/src/workspace/tree.h"

namespace ulvo_tree::moves {

// A row of the chooser was picked: the chooser closes, then the picked remote branch becomes the
// upstream of `branch` (SetUpstream) or `branch` is pushed to the picked remote (PushTarget), on
// repository `repo` whichever is current now.
void choose_item(tree::Ruvo& tree, asks::ChoosePurpose purpose, std::string branch, RepoId repo, std::string picked,
                 tree::TreeContext& cx);

// Makes refs/remotes/{remote_branch} the upstream of `branch` in repository `repo`; dropped when
// that repository is closed.
void set_upstream(tree::Ruvo& tree, RepoId repo, const std::string& branch, const std::string& remote_branch,
                  tree::TreeContext& cx);

// The forced delete's preview came back: the confirmation lists the commits the delete drops,
// and its job refuses when the branch moved meanwhile. Dropped when `id` is no longer current.
void confirm_force_delete(tree::Ruvo& tree, RepoId id, ulvo_base::Result<recover::DropPreview> read, tree::TreeContext& cx);

enum class StashVerb : std::uint8_t { Apply = 0, Pop = 1, Drop = 2 };

// Branch, tag, stash, worktree and operation commands: each queues git work on the current
// repository (or asks first) and never waits for git.
void run_ref_command(tree::Ruvo& tree, std::vector<std::string> argv, tree::TreeContext& cx);
void switch_branch(tree::Ruvo& tree, std::string name, bool remote, tree::TreeContext& cx);
void merge_ref(tree::Ruvo& tree, std::string name, tree::TreeContext& cx);
void confirm_rebase(tree::Ruvo& tree, std::string target, std::string display_name, tree::TreeContext& cx);
void delete_branch(tree::Ruvo& tree, std::string name, bool force, tree::TreeContext& cx);
void confirm_delete_tag(tree::Ruvo& tree, std::string name, tree::TreeContext& cx);
void unset_upstream(tree::Ruvo& tree, std::string branch, tree::TreeContext& cx);
void cherry_pick_commit(tree::Ruvo& tree, std::string oid, std::size_t parent_count, tree::TreeContext& cx);
void revert_commit(tree::Ruvo& tree, std::string oid, std::size_t parent_count, tree::TreeContext& cx);
void continue_operation(tree::Ruvo& tree, ops::OperationKind kind, tree::TreeContext& cx);
void prune_worktrees(tree::Ruvo& tree, tree::TreeContext& cx);
void stash_action(tree::Ruvo& tree, std::size_t index, StashVerb verb, tree::TreeContext& cx);
void confirm_remove_remote(tree::Ruvo& tree, std::string name, tree::TreeContext& cx);

}  // namespace ulvo_tree::moves
