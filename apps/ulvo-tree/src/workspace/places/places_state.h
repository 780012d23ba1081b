#pragma once
// The places of an open repository as the Repository tab lists them: stashes, remotes,
// worktrees, submodules, LFS files and the reflog. `load_places` reads them in the background
// into `PlacesState::places`; reads may overlap and only
// the one started last is stored, replacing the whole value. Also here: the folder panel that
// names a new worktree's folder, and the click of a tab's or pane's button.
//
//   load_places(tree, id, cx);                   // later: tree.repos[…].places_state->places holds the read
//   pick_worktree_folder(tree, window, cx);      // the panel, then Ask::Worktree

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "apps/ulvo-tree/src/git/places.h"
#include "apps/ulvo-tree/src/workspace/tree.h"
#include "components/src/buttons/button.h"
#include "libs/ulvo-gui/desktop.h"
#include "libs/ulvo-gui/window.h"

namespace ulvo_tree::places {

inline constexpr std::string_view kPlacesLogTarget = "ulvo_tree::places";

// The end of a places read: stored when the repository is still open and no read started after
// this one (its `generation`); dropped without a word otherwise.
void store_places(tree::Ruvo& tree, RepoId id, std::uint64_t generation, places::Places read, tree::TreeContext& cx);

// "Add Worktree…": the new-path panel, opened in the parent folder of the current work tree,
// for the folder of a new worktree. Nothing without a current repository or when the work tree
// is a file-system root.
void pick_worktree_folder(tree::Ruvo& tree, ulvo_gui::Window& window, tree::TreeContext& cx);
// The panel's answer for repository `id`: a failure toast, a logged cancel, a logged close of the
// repository, or the worktree dialog (replacing any dialog) with a new branch asked for.
void finish_worktree_folder(tree::Ruvo& tree, RepoId id, ulvo_gui::NewPathAnswer answer, ulvo_gui::Window& window,
                            tree::TreeContext& cx);

// Stashes, remotes, worktrees, submodules, LFS files and reflog, into `places`.
void load_places(tree::Ruvo& tree, RepoId id, tree::TreeContext& cx);

}  // namespace ulvo_tree::places

namespace ulvo_tree::tree {

// What a button of a tab or pane does with the workspace.
using RuvoClick = std::function<void(Ruvo&, ulvo_gui::Window&, TreeContext&)>;

// `button` running `action` on the workspace when clicked, while the workspace still exists.
ulvo_components::buttons::button::Button run_on_click(ulvo_components::buttons::button::Button button,
                                                      ulvo_gui::WeakEntity<Ruvo> tree, RuvoClick action);

}  // namespace ulvo_tree::tree
