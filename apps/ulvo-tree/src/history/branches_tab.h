#pragma once
// The Branches tab: the current repository's local branches (the checked-out one first), remote
// branches and tags (newest first, undated last), under the New Branch… and New Tag… buttons. A
// row's click picks that ref for the refs pane; a branch row's buttons switch to it or delete it.
// The rows are made once per ref listing and kept with the repository, and the three lists are
// one uniform list that builds only the rows in view, so 20,000 refs cost a frame what twenty do.
//
//   auto body = render_branches_tab(tree, window, app);

#include <cstdint>
#include <memory>
#include <vector>

#include "apps/ulvo-tree/src/git/hist.h"
#include "apps/ulvo-tree/src/workspace/tree.h"
#include "components/src/git/refs.h"
#include "components/src/git/tags.h"

namespace ulvo_tree::tree {

// The three lists' rows of one ref listing, and which listing they were made from. The tab
// draws them as one uniform list, local branches, then remote ones, then tags; only the rows
// in view are built in a frame.
struct RefRows {
  const void* listing = nullptr;  // the listing's first entry
  std::size_t count = 0;
  std::uint64_t generation = 0;   // the repository's refs_generation when made
  std::vector<ulvo_components::git::refs::BranchEntry> local, remote;
  std::vector<ulvo_components::git::tags::TagItem> tags;
  // The first row with a line under its title (a commit subject or a tag message), counted
  // through the three lists in order: it is measured for the uniform list's row height.
  std::vector<std::size_t> subtitled;
};

// The rows of `refs`: split by kind in git's order, HEAD moved to the front of the local branches
// and the tags sorted by date, newest first and undated last, equal dates in git's order.
RefRows make_ref_rows(const std::vector<hist::RefEntry>& refs);

// The rows of the repository's stored listing, made again only when the listing was replaced.
std::shared_ptr<const RefRows> ref_rows_of(const OpenRepo& repo, const std::vector<hist::RefEntry>& refs);

// The Branches tab's body in the sidebar.
ulvo_gui::AnyElement render_branches_tab(const ulvo_gui::Entity<Ruvo>& tree, ulvo_gui::Window& window,
                                         ulvo_gui::App& app);

}  // namespace ulvo_tree::tree
