#pragma once
// The sidebar of a repository window: the strip of its four tabs ("tree-side") over the body of
// the chosen one, rebuilt from the workspace on every repaint. Choosing a tab starts the first
// read of what it shows (History, the refs, the places) once per repository; the workspace's
// refresh keeps them current after that. Also here: the small texts and button rows the window
// and the panes share (the branch label, the changed-files summary, an author line).
//
//   select_side_tab(tree, SideTab::History, cx);   // the first History read, once
//   auto [icon, text] = changed_files_label(3, app);   // git-branch, "3 files changed"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "apps/ulvo-tree/src/git/status.h"
#include "apps/ulvo-tree/src/places/places_pane.h"
#include "apps/ulvo-tree/src/workspace/places_state.h"
#include "apps/ulvo-tree/src/workspace/tree.h"
#include "components/src/primitives/icon.h"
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

// The header's and commit box's branch text: the name; "Detached at {oid}" with seven characters
// of the commit; "{branch}, no commits yet" before the first commit.
std::string branch_label(const status::WorkStatus& status, const ulvo_gui::App& app);

struct FilesLabel {
  ulvo_components::primitives::icon::IconName icon;
  std::string text;
};
// The summary beside the Changes tab while no change is shown.
FilesLabel changed_files_label(std::size_t count, const ulvo_gui::App& app);

// "{name} <{email}>, {date}".
std::string person_line(std::string_view name, std::string_view email, std::int64_t time);

// One button per (key, action), in order, as the details panes draw them.
ulvo_gui::AnyElement pane_buttons(std::vector<std::pair<std::string, tree::RuvoClick>> buttons, tree::TreeContext& cx);

}  // namespace ulvo_tree::changes

namespace ulvo_tree::tree {

// Closes the file view, selects `tab` and starts its first read for the current repository.
void select_side_tab(Ruvo& tree, SideTab tab, TreeContext& cx);
// The first read of the selected tab's data for `repo`, unless it was read or is being read:
// what choosing a tab and a repository becoming current both start.
void start_first_read(Ruvo& tree, RepoId id, TreeContext& cx);

}  // namespace ulvo_tree::tree
