#pragma once
// Pushing the current branch and force-pushing it. A branch with an upstream is pushed plainly;
// one without is pushed, with "--set-upstream", to a remote the user picks; a detached HEAD is
// refused. A force push first reads what it would overwrite, and only the dialog built from that
// preview sends it, with a lease on the commit the preview saw on the remote. Every push is a
// network job of the repository's queue.

#include <string>
#include <variant>
#include <vector>

#include "apps/ulvo-tree/src/git/network.h"
#include "apps/ulvo-tree/src/git/read_result.h"
#include "apps/ulvo-tree/src/workspace/tree.h"

namespace ulvo_tree::network {

// `tree::Push`.
void start_push(tree::Ruvo& tree, tree::TreeContext& cx);
// The remotes of a branch without an upstream came back: the choice of where it goes.
void choose_push_target(tree::Ruvo& tree, RepoId id, std::string branch, ReadResult<std::vector<network::Remote>> read,
                        tree::TreeContext& cx);
// The remote picked for `branch` of repository `id`, which need not be current any more.
void push_set_upstream(tree::Ruvo& tree, RepoId id, const std::string& branch, const std::string& remote, tree::TreeContext& cx);

// `tree::ForcePush`: reads what a forced push of the current branch would overwrite.
void check_force_push(tree::Ruvo& tree, tree::TreeContext& cx);
// The preview came back: its dialog, or why there is none.
void finish_force_push_check(tree::Ruvo& tree, RepoId id, ReadResult<network::PushPreview> read, tree::TreeContext& cx);

}  // namespace ulvo_tree::network
