#pragma once
// The History tab of the sidebar: the "Search in" choice and the search box over the current
// repository's commit list (with its lane graph, none while a search is shown), or its empty,
// searching and error states. It keeps nothing: the mode and the text live in the workspace, the
// query and the rows in the repository. A click on a commit shows its details; rows in view near
// the end ask for the next page; another query's rows start at the top.
//
//   auto body = render_history_tab(tree, window, app);

#include <string_view>

#include "apps/ulvo-tree/src/git/hist.h"
#include "apps/ulvo-tree/src/workspace/tree.h"

namespace ulvo_tree::tree {

// The mode of a "Search in" option value; an unknown value is Message.
hist::FindMode find_mode_of(std::string_view value);
std::string_view find_mode_value(hist::FindMode mode);

ulvo_gui::AnyElement render_history_tab(const ulvo_gui::Entity<Ruvo>& tree, ulvo_gui::Window& window,
                                        ulvo_gui::App& app);

}  // namespace ulvo_tree::tree
