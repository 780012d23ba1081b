#pragma once
// The Changes tab of the sidebar: the current repository's working-tree changes sorted into the
// list's five sections, with the row and section buttons routed to the workspace, and under the
// list the commit identity line and the commit box `tree-commit`. The sections are sorted once
// per status read and kept with the window, so an unchanged frame sorts nothing.
//
//   auto foot = side_log_identity(tree, "main", 2, window, app);

#include <cstddef>
#include <memory>
#include <string>

#include "apps/ulvo-tree/src/git/status.h"
#include "apps/ulvo-tree/src/workspace/tree.h"
#include "components/src/git/changes.h"

namespace ulvo_tree::tree {

// The status entries in the list's sections: a change of the index under Staged and one of the
// work tree under Unstaged (one entry can give both), each with the line counts of its side.
ulvo_components::git::changes::ChangeLists change_sections(const status::WorkStatus& status);

// The identity text over the commit box: "name <email>", "Identity not set", the read's failure,
// or nothing before the first read; and "Signs with {format}" when commits are signed.
struct IdentityLine {
  std::string text;
  std::optional<std::string> signing;
};
IdentityLine identity_line(const Ruvo& tree, ulvo_gui::App& app);

// The foot of the tab: the identity line (its button opens the identity dialog) and the commit
// box, labelled with `branch` and enabled by `staged` entries or amend.
ulvo_gui::AnyElement side_log_identity(const ulvo_gui::Entity<Ruvo>& tree, std::string branch, std::size_t staged,
                                       ulvo_gui::Window& window, ulvo_gui::App& app);

// The Changes tab's body in the sidebar.
ulvo_gui::AnyElement render_changes_tab(const ulvo_gui::Entity<Ruvo>& tree, ulvo_gui::Window& window,
                                        ulvo_gui::App& app);

}  // namespace ulvo_tree::tree
