#pragma once
// The places pane beside the Repository tab: the picked remote, worktree or submodule with its
// actions, or a state asking for a pick. Also the layout pieces it shares with the commit details
// pane: a title, label and value rows, and a row of action buttons that wraps when it does not fit.
//
//   render_places_pane(tree, window, cx);       // the pane of the current repository
//   auto buttons = pane_stack({{"tree.net.fetch", false, fetch_it}, {"tree.remote.delete", true, remove_it}}, cx);
//   return pane_title(remote.name, std::move(rows), std::move(buttons), cx);

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "apps/ulvo-tree/src/workspace/places_state.h"
#include "apps/ulvo-tree/src/workspace/tree.h"
#include "components/src/data_display/records.h"
#include "libs/ulvo-gui/element.h"

namespace ulvo_tree::tree {

// One button of a details pane: its text's key, whether it destroys something, and what it does
// (with the value it needs captured).
struct PaneButton {
  std::string key;
  bool danger = false;
  RuvoClick action;
};

// The buttons in order, each with the id "{key}-button", small, in the ordinary or the danger
// style; a click runs its action while the workspace exists.
ulvo_gui::AnyElement pane_stack(std::vector<PaneButton> buttons, TreeContext& cx);

// A details pane filling its place: the title "tree-place-title", the rows, the button row.
ulvo_gui::AnyElement pane_title(std::string title, ulvo_components::data_display::records::DescriptionList rows,
                                ulvo_gui::AnyElement buttons, TreeContext& cx);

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
