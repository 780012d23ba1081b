#pragma once
// What the workspace calls in the panes and in its own network, identity and places work, which
// fill these in as they come: the sidebar entity, the History, ref, change and file-view reads,
// the identity and places reads and the stop of running network work. Until then each read
// leaves its state as it is, so a refresh or a switch that asks for one changes nothing else.

#include <string>

#include "apps/ulvo-tree/src/repo_id.h"
#include "apps/ulvo-tree/src/tree.h"
#include "libs/ulvo-gui/subscription.h"

namespace ulvo_tree::changes {

// The sidebar: it repaints whenever the workspace notifies.
struct Changes {
  ulvo_gui::WeakEntity<tree::Ruvo> tree;
  ulvo_gui::Subscription follow;
};

ulvo_gui::Entity<Changes> changes_new(const ulvo_gui::Entity<tree::Ruvo>& tree, ulvo_gui::App& app);

}  // namespace ulvo_tree::changes

namespace ulvo_tree::tree {

// A History page of the repository, from the top or after the pages read.
void load_history(Ruvo& tree, RepoId id, bool from_top, TreeContext& cx);
// Reads the History again from the top when the refs moved since it was read.
void check_refs_changed(Ruvo& tree, RepoId id, TreeContext& cx);
// Reads the shown change again in the background into its `view` (the change pane's module
// holds it); closes the pane when the change is no longer listed.
void load_change_view(Ruvo& tree, TreeContext& cx);
// Branches and tags, into the repository's `refs`.
void load_refs(Ruvo& tree, RepoId id, TreeContext& cx);
// Shows the history of `path` (relative to the current work tree) in the file view.
void load_file_log(Ruvo& tree, std::string path, TreeContext& cx);
// The commit identity, into the repository's `identity`.
void load_identity(Ruvo& tree, RepoId id, TreeContext& cx);
// Stashes, remotes, worktrees, submodules, LFS files and reflog, into `places` (places_state.cpp).
void load_places(Ruvo& tree, RepoId id, TreeContext& cx);
// Stops the clone and every repository's network run.
void stop_all_runs(Ruvo& tree, TreeContext& cx);

// The History search input was submitted: its trimmed text with `search_mode` becomes the
// current repository's search (an empty text clears it) and its History is read from the top.
void apply_search(Ruvo& tree, TreeContext& cx);

}  // namespace ulvo_tree::tree
