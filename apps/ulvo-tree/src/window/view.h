#pragma once
// The main window's content, composed afresh from the workspace's state on every repaint: the
// shell with its title, the sidebar, the status bar, the repository tabs, the network and
// operation banners, the body chosen by what the workspace holds, and the dialog layer. It keeps
// no state; its handlers change the workspace through the operations they call.
//
//   Ruvo::render → render_tree(tree, window, cx)

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "apps/ulvo-tree/src/workspace/tree.h"
#include "components/src/lists/item.h"
#include "components/src/shell/bars.h"
#include "libs/ulvo-gui/element.h"

namespace ulvo_tree::tree {

// The last component of `path` for display (invalid UTF-8 replaced); the whole path when it has
// none (the root, a path ending in "..").
std::string path_display_name(const std::filesystem::path& path);

// The root element of the workspace's window: key context "tree", the workspace's focus, the
// twelve listeners of the suite's and the workspace's actions, the shell, then the dialog.
ulvo_gui::AnyElement render_tree(Ruvo& tree, ulvo_gui::Window& window, TreeContext& cx);

// The status bar's items for the current repository (none without one): "tree-branch" and
// "tree-upstream" once the status was read, then "tree-path".
std::vector<ulvo_components::shell::bars::StatusBarItem> status_items(const OpenRepo* repo, ulvo_gui::App& app);

// One row of the start screen's recent list ("tree-recent" numbered with `index`): the folder's
// name over the whole path; a click opens it.
ulvo_components::lists::item::ListItem recent_row(std::size_t index, std::filesystem::path path,
                                                  ulvo_gui::WeakEntity<Ruvo> tree, ulvo_gui::App& app);

// The repository tabs' callbacks: the tab id is the repository's id in decimal.
void select_repo_tab(const ulvo_gui::WeakEntity<Ruvo>& tree, const std::string& id, ulvo_gui::App& app);
void close_repo_tab(const ulvo_gui::WeakEntity<Ruvo>& tree, const std::string& id, ulvo_gui::App& app);

}  // namespace ulvo_tree::tree
