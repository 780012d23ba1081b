#pragma once
// The sidebar of a repository window: the strip of its four tabs ("tree-side") over the body of
// the chosen one, rebuilt from the workspace on every repaint. Choosing a tab starts the first
// read of what it shows (History, the refs, the places) once per repository; the workspace's
// refresh keeps them current after that.
//
//   select_side_tab(tree, SideTab::History, cx);   // the first History read, once

#include <string_view>

#include "apps/ulvo-tree/src/workspace/tree.h"
#include "libs/ulvo-gui/subscription.h"

namespace ulvo_tree::changes {

// The sidebar: it keeps nothing of its own and repaints whenever the workspace notifies.
struct Changes {
  ulvo_gui::WeakEntity<tree::Ruvo> tree;
  ulvo_gui::Subscription follow;

  ulvo_gui::AnyElement render(ulvo_gui::Window& window, ulvo_gui::Context<Changes>& cx);
};

ulvo_gui::Entity<Changes> changes_new(const ulvo_gui::Entity<tree::Ruvo>& tree, ulvo_gui::App& app);

// The tab of a strip segment id; an unknown id is Changes.
tree::SideTab side_tab_of(std::string_view segment);
std::string_view segment_of(tree::SideTab tab);

}  // namespace ulvo_tree::changes

namespace ulvo_tree::tree {

// Closes the file view, selects `tab` and starts its first read for the current repository.
void select_side_tab(Ruvo& tree, SideTab tab, TreeContext& cx);

}  // namespace ulvo_tree::tree
