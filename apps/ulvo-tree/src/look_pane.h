#pragma once
// The file view pane, shown in place of the sidebar tab's pane while the current repository has
// a file view: a header naming the file with a close button, over the file's history (its
// commits beside the chosen commit's diff) or its blame.
//
//   if (tree.look && tree.look->repo == repo.id) return render_look_pane(tree, window, cx);

#include "apps/ulvo-tree/src/tree.h"
#include "libs/ulvo-gui/element.h"

namespace ulvo_tree::tree {

ulvo_gui::AnyElement render_look_pane(Ruvo& tree, ulvo_gui::Window& window, TreeContext& cx);

}  // namespace ulvo_tree::tree
