#pragma once
// The parts every pane and tab body shares, below all of them: a details pane's title and rows
// over a row of buttons that wraps when it does not fit, the Repository tab's small buttons, and
// the short texts the window and the panes show alike (the branch label, the changed-files
// summary, an author line).
//
//   auto buttons = pane_stack({{"tree.net.fetch", false, fetch_it}, {"tree.remote.delete", true, remove_it}}, cx);
//   return pane_title(remote.name, std::move(rows), std::move(buttons), cx);
//   auto [icon, text] = changed_files_label(3, app);   // git-branch, "3 files changed"
//   side_action_button(weak, "tree-worktree-new", tr(app, "tree.worktree.open"), pick_worktree_folder);

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "apps/ulvo-tree/src/git/status.h"
#include "apps/ulvo-tree/src/workspace/history/commit_date.h"
#include "apps/ulvo-tree/src/workspace/places/places_state.h"
#include "apps/ulvo-tree/src/workspace/tree.h"
#include "components/src/buttons/button.h"
#include "components/src/data_display/records.h"
#include "components/src/git/diff.h"
#include "components/src/primitives/icon.h"
#include "libs/ulvo-gui/element.h"

namespace ulvo_tree::tree {

// One button of a details pane: its text's key, whether it destroys something, and what it does
// (with the value it needs captured).
struct PaneButton {
  std::string key;
  bool danger = false;
  RuvoClick action;
  bool available = true;  // false: drawn disabled in its place
};

// The buttons in order, each with the id "{key}-button", small, in the ordinary or the danger
// style; a click on an available one runs its action while the workspace exists.
ulvo_gui::AnyElement pane_stack(std::vector<PaneButton> buttons, TreeContext& cx);

// A details pane filling its place: the title "tree-place-title", the rows, the button row.
ulvo_gui::AnyElement pane_title(std::string title, ulvo_components::data_display::records::DescriptionList rows,
                                ulvo_gui::AnyElement buttons, TreeContext& cx);

// A button of the Repository tab: small, without a background or border of its own, no icon.
ulvo_components::buttons::button::Button side_action_button(ulvo_gui::WeakEntity<Ruvo> tree, ulvo_gui::ElementId id,
                                                            std::string label, RuvoClick action);

// The File History and Blame buttons of a file (relative to the current work tree), under the
// change pane's header and in a picked commit's file row.
ulvo_gui::AnyElement file_view_buttons(const ulvo_gui::WeakEntity<Ruvo>& tree, std::string path, ulvo_gui::App& app);

}  // namespace ulvo_tree::tree

namespace ulvo_tree::changes {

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
