#pragma once
// The Repository tab: the network, folder and clean buttons of the current repository, then its
// stashes, remotes, worktrees, submodules, LFS files and reflog, each section with its own read
// failure. A row's click picks that place for the places pane; stash rows also apply, pop and
// drop. The rows' texts are made once per stored places read (`store_places`) and kept with the
// repository; the whole column is one uniform list, so a frame turns only the rows in view
// into list rows.
//
//   auto body = render_repository_tab(tree, window, app);

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "apps/ulvo-tree/src/git/places.h"
#include "apps/ulvo-tree/src/git/read_result.h"
#include "apps/ulvo-tree/src/workspace/tree.h"
#include "components/src/git/tags.h"
#include "components/src/lists/row_line.h"
#include "libs/ulvo-gui/element.h"

namespace ulvo_tree::tree {

// The texts of one row: its label and the line under it, and where a narrow row cuts the label:
// a name in its middle, a path in its folder, a message at its end.
struct PlaceRow {
  std::string label;
  std::string detail;
  ulvo_components::lists::row_line::Cut cut = ulvo_components::lists::row_line::Cut::Middle;
};

struct PlaceRows {
  // The rows, or the text of the read's failure.
  ReadResult<std::vector<ulvo_components::git::tags::StashItem>> stashes;
  ReadResult<std::vector<PlaceRow>> remotes, worktrees, submodules, lfs_files, reflog;
  bool prunable = false;  // a worktree's folder is gone: Prune is offered
};

PlaceRows make_place_rows(const places::Places& read, ulvo_gui::App& app);
// The rows of the repository's stored places read: made when it is first drawn, kept until
// another read is stored.
std::shared_ptr<const PlaceRows> place_rows_of(const OpenRepo& repo, ulvo_gui::App& app);

PlaceRow remote_row(const network::Remote& remote);
PlaceRow worktree_row(const places::Worktree& worktree, ulvo_gui::App& app);
PlaceRow submodule_row(const places::Submodule& submodule, ulvo_gui::App& app);
PlaceRow lfs_row(const places::LfsFile& file, ulvo_gui::App& app);
PlaceRow reflog_row(const recover::ReflogEntry& entry);

// "{n} B" below 1024 bytes, "{n.n} KB" below 1024 × 1024, else "{n.n} MB".
std::string lfs_size_text(std::uint64_t bytes);

// A section's title in `fg_muted` (id "tree-heading-{title}") followed by its buttons.
ulvo_gui::AnyElement places_heading(const std::string& title, std::vector<ulvo_gui::AnyElement> buttons,
                                    ulvo_gui::App& app);
// A section's read failure, in `danger`.
ulvo_gui::AnyElement places_error_line(const std::string& error, ulvo_gui::App& app);

// The Repository tab's body in the sidebar.
ulvo_gui::AnyElement render_repository_tab(const ulvo_gui::Entity<Ruvo>& tree, ulvo_gui::Window& window,
                                           ulvo_gui::App& app);

}  // namespace ulvo_tree::tree
