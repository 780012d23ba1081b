#pragma once
// The ref listing of an open repository (branches and tags) that the Branches tab, the refs pane
// and the branch commands read: read in the background, numbered per repository, and stored only
// when no later read of it started.
//
//   load_refs(tree, id, cx);   // later: the repository's `refs`

#include <cstdint>
#include <vector>

#include "apps/ulvo-tree/src/git/hist.h"
#include "apps/ulvo-tree/src/git/repo_id.h"
#include "apps/ulvo-tree/src/workspace/read_state.h"
#include "apps/ulvo-tree/src/workspace/tree.h"

namespace ulvo_tree::moves {

// Stores a ref listing read numbered `generation` unless a later read of that repository started.
void store_refs(tree::Ruvo& tree, RepoId id, std::uint64_t generation, tree::ReadState<std::vector<hist::RefEntry>> read,
                tree::TreeContext& cx);

// Branches and tags, into the repository's `refs`.
void load_refs(tree::Ruvo& tree, RepoId id, tree::TreeContext& cx);

}  // namespace ulvo_tree::moves
