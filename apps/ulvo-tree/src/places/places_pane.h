#pragma once
// The places pane beside the Repository tab: the picked remote, worktree or submodule with its
// actions, or a state asking for a pick, laid out with the panes' shared parts (pane_parts.h).
//
//   render_places_pane(tree, window, cx);       // the pane of the current repository

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "apps/ulvo-tree/src/workspace/places/places_state.h"
#include "apps/ulvo-tree/src/workspace/tree.h"
#include "components/src/data_display/records.h"
#include "libs/ulvo-gui/element.h"

namespace ulvo_tree::tree {

// The records a pick names in the last places read; none when its section failed or it is gone.
// Names and submodule paths compare byte for byte, worktree paths component by component.
std::optional<network::Remote> find_remote(const places::Places& read, const std::string& name);
std::optional<places::Worktree> find_worktree(const places::Places& read, const std::filesystem::path& path);
std::optional<places::Submodule> find_submodule(const places::Places& read, const std::string& path);

// "Pick a stash, remote, worktree or submodule".
ulvo_gui::AnyElement place_pick_state(ulvo_gui::App& app);

// The pane of the current repository's picked place.
ulvo_gui::AnyElement render_places_pane(Ruvo& tree, ulvo_gui::Window& window, TreeContext& cx);

}  // namespace ulvo_tree::tree
