#pragma once
// The refs pane beside the Branches tab: the picked branch, remote branch or tag of the current
// repository with its commit, date, upstream and tag message, and the actions that fit its kind,
// each handing off to a ref command or dialog. It reads the ref listing and the pick only; a
// pick that the listing no longer holds under its kind and name shows nothing to act on.
//
//   auto pane = render_refs_pane(tree, window, cx);

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "apps/ulvo-tree/src/git/hist.h"
#include "apps/ulvo-tree/src/workspace/places/places_state.h"
#include "apps/ulvo-tree/src/workspace/tree.h"

namespace ulvo_tree::tree {

// An action of the pane: its text's key, what it does, and whether it applies to the ref shown
// (one that does not stands disabled in its place).
struct RefAction {
  std::string key;
  RuvoClick handler;
  bool available = true;
};

// The ref the pane shows: the pick of the current repository, found in its listing under the
// same kind and short name; nothing otherwise.
const hist::RefEntry* shown_ref(const Ruvo& tree);

// What the pane offers for `ref`, in one order for every ref of its kind: a branch's buttons
// stand in the same places whichever branch is shown, the ones that do not apply disabled in
// place, or (the deletions of the checked-out branch) left out at the end.
std::vector<RefAction> ref_actions(const hist::RefEntry& ref);

// One small button per action, with the id "{key}-button", in the danger style for a deletion.
ulvo_gui::AnyElement ref_action_buttons(std::vector<RefAction> actions, TreeContext& cx);

// "{upstream} ↑{ahead} ↓{behind}", or the gone text when git no longer tracks the upstream.
std::string upstream_text(const hist::RefEntry& ref, ulvo_gui::App& app);

// The pane beside the Branches tab, showing the picked branch or tag.
ulvo_gui::AnyElement render_refs_pane(Ruvo& tree, ulvo_gui::Window& window, TreeContext& cx);

}  // namespace ulvo_tree::tree
