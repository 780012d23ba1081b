#pragma once
// The branch, tag, stash, worktree and operation commands behind the panes' buttons, and the ref
// listing they keep fresh. Every command is git work queued on a repository (asking first where
// it destroys something) and never waits for git; its effect shows after the state read that
// follows the job. The commands themselves are declared with the panes' entry points (seam.h).
//
//   switch_branch(tree, "origin/feature", true, cx);   // switch --track refs/remotes/origin/feature
//   stash_action(tree, 2, StashVerb::Drop, cx);         // asks "Drop stash@{2}?" first
//   load_refs(tree, id, cx);                            // later: the repository's `refs`

#include <string>
#include <string_view>

#include "apps/ulvo-tree/src/workspace/asks.h"
#include "apps/ulvo-tree/src/git/recover.h"
#include "apps/ulvo-tree/src/workspace/refresh.h"
#include "apps/ulvo-tree/src/workspace/seam.h"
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

// Stores a ref listing read numbered `generation` unless a later read of that repository started.
void store_refs(tree::Ruvo& tree, RepoId id, std::uint64_t generation, tree::ReadState<std::vector<hist::RefEntry>> read,
                tree::TreeContext& cx);

// Branches and tags, into the repository's `refs`.
void load_refs(tree::Ruvo& tree, RepoId id, tree::TreeContext& cx);

}  // namespace ulvo_tree::moves
