/*
 * Draws the sidebar's tab strip and the body of the selected tab, and handles switching between
 * them. The selection lives in the workspace's `side_tab`, not in the sidebar. A click gives the
 * strip's segment id, which side_tab_of turns into a tab for select_side_tab; that stores it and
 * notifies. The observer set up in changes_new passes the notice on, and the next render reads the
 * new selection.
 */
#include "apps/ulvo-tree/src/window/sidebar.h"

#include <array>

#include "apps/ulvo-tree/src/changes/changes_tab.h"
#include "apps/ulvo-tree/src/history/branches_tab.h"
#include "apps/ulvo-tree/src/history/history_tab.h"
#include "apps/ulvo-tree/src/places/repository_tab.h"
#include "apps/ulvo-tree/src/workspace/file_view/look_records.h"
#include "apps/ulvo-tree/src/workspace/history/hist_state.h"
#include "apps/ulvo-tree/src/workspace/history/history_records.h"
#include "apps/ulvo-tree/src/workspace/places/places_records.h"
#include "apps/ulvo-tree/src/workspace/refresh.h"
#include "apps/ulvo-tree/src/workspace/refs/refs_records.h"
#include "components/src/navigation/tabs.h"
#include "libs/ulvo-gui/div.h"
#include "libs/ulvo-ui/i18n.h"

namespace ulvo_tree::changes {

using tree::SideTab;
using ulvo_components::primitives::icon::IconName;
using ulvo_gui::div;
using ulvo_gui::px;
using ulvo_ui::i18n::tr;

namespace {

struct TabSpec {
  SideTab tab;
  std::string_view segment;
  std::string_view label_key;
  IconName icon;
};

// The order here is the order on the strip, and the first row is also what segment_of falls back
// to. A new SideTab needs a row here and a case in tab_body, else it shows the Changes body with
// "changes" selected.
constexpr std::array<TabSpec, 4> kTabs{{
    {SideTab::Changes, "changes", "tree.side.changes", IconName::SquarePen},
    {SideTab::History, "history", "tree.side.history", IconName::History},
    {SideTab::Branches, "branches", "tree.side.branches", IconName::GitBranch},
    {SideTab::Places, "places", "tree.side.places", IconName::FolderOpen},
}};

ulvo_gui::AnyElement tab_body(SideTab tab, const ulvo_gui::Entity<tree::Ruvo>& tree, ulvo_gui::Window& window,
                              ulvo_gui::App& app) {
  switch (tab) {
    case SideTab::History: return tree::render_history_tab(tree, window, app);
    case SideTab::Branches: return tree::render_branches_tab(tree, window, app);
    case SideTab::Places: return tree::render_repository_tab(tree, window, app);
    case SideTab::Changes: break;
  }
  return tree::render_changes_tab(tree, window, app);
}

}  // namespace

// The sidebar holds the workspace weakly because the workspace keeps this entity in its own
// `changes`; a strong handle back would make each keep the other alive. The subscription is stored
// in the entity so that it lasts as long as the sidebar.
ulvo_gui::Entity<Changes> changes_new(const ulvo_gui::Entity<tree::Ruvo>& tree, ulvo_gui::App& app) {
  return app.new_entity<Changes>([&](ulvo_gui::Context<Changes>& cx) {
    auto follow =
        cx.observe(tree, [](Changes&, ulvo_gui::Entity<tree::Ruvo>, ulvo_gui::Context<Changes>& own) { own.notify(); });
    return Changes{tree.downgrade(), std::move(follow)};
  });
}

ulvo_gui::AnyElement Changes::render(ulvo_gui::Window& window, ulvo_gui::Context<Changes>& cx) {
  auto alive = tree.upgrade();
  if (!alive) return ulvo_gui::AnyElement(div());
  ulvo_gui::App& app = cx.app();
  // Read once, so that the strip and the body below agree within a frame.
  const SideTab selected = alive.read(app).side_tab;
  std::vector<ulvo_components::forms::options::SelectOption> items;
  for (const auto& spec : kTabs) {
    items.push_back({.value = std::string(spec.segment), .label = tr(app, spec.label_key), .icon = spec.icon});
  }
  auto strip = ulvo_components::navigation::tabs::Tabs("tree-side", std::move(items))
                   .selected(std::string(segment_of(selected)))
                   .on_change([weak = tree](const std::string& segment, ulvo_gui::Window&, ulvo_gui::App& owner) {
                     tree::with_tree(weak, owner, [&](tree::Ruvo& state, tree::TreeContext& tcx) {
                       tree::select_side_tab(state, side_tab_of(segment), tcx);
                     });
                   });
  // The body takes the height the strip leaves; its zero minimum height lets it shrink below its
  // content's height instead of growing past the panel.
  return ulvo_gui::AnyElement(div()
                                  .flex()
                                  .flex_col()
                                  .size_full()
                                  .child(std::move(strip))
                                  .child(div().flex_1().flex().flex_col().min_h(px(0)).child(
                                      tab_body(selected, alive, window, app))));
}

SideTab side_tab_of(std::string_view segment) {
  for (const auto& spec : kTabs)
    if (spec.segment == segment) return spec.tab;
  return SideTab::Changes;
}

// The inverse of side_tab_of for the tabs in kTabs: History gives "history", which maps back to
// History.
std::string_view segment_of(SideTab tab) {
  for (const auto& spec : kTabs)
    if (spec.tab == tab) return spec.segment;
  return kTabs.front().segment;
}

}  // namespace ulvo_tree::changes

namespace ulvo_tree::tree {

// `side_tab` is set before start_first_read, which is passed no tab of its own. With no current
// repository the tab still changes and repaints, but nothing is read. Choosing the tab already
// selected closes the file view too.
void select_side_tab(Ruvo& tree, SideTab tab, TreeContext& cx) {
  tree.file_view->look.reset();
  tree.side_tab = tab;
  if (tree.current) start_first_read(tree, *tree.current, cx);
  cx.notify();
}

}  // namespace ulvo_tree::tree
