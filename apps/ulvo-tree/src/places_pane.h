#pragma once
// The layout pieces of the details panes (the places pane and the commit details pane): a title,
// label and value rows, and a row of action buttons that wraps when it does not fit.
//
//   auto buttons = pane_stack({{"tree.net.fetch", false, fetch_it}, {"tree.remote.delete", true, remove_it}}, cx);
//   return pane_title(remote.name, std::move(rows), std::move(buttons), cx);

#include <string>
#include <vector>

#include "apps/ulvo-tree/src/places_state.h"
#include "apps/ulvo-tree/src/tree.h"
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

}  // namespace ulvo_tree::tree
