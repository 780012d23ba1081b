#pragma once
// The file view pane, shown in place of the sidebar tab's pane while the current repository has
// a file view: a header naming the file with a close button, over the file's history (its
// commits beside the chosen commit's diff) or its blame.
//
//   if (tree.file_view->look && tree.file_view->look->repo == repo.id) return render_look_pane(tree, window, cx);

#include <string>
#include <string_view>
#include <vector>

#include "apps/ulvo-tree/src/workspace/tree.h"
#include "libs/ulvo-gui/element.h"

namespace ulvo_tree::tree {

ulvo_gui::AnyElement render_look_pane(Ruvo& tree, ulvo_gui::Window& window, TreeContext& cx);

// The history list's selection: picks the first entry, in list order, whose commit id is `id`;
// nothing when none is, or when the workspace is gone.
void select_file_log_row(const ulvo_gui::WeakEntity<Ruvo>& tree, const std::vector<std::string>& ids, std::string_view id,
                         ulvo_gui::App& app);

}  // namespace ulvo_tree::tree
