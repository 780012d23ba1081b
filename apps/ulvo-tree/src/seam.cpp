/*
 * Makes the sidebar entity repaint whenever the workspace notifies, and turns the submitted search
 * input into the current repository's search. The search is stored on the repository first, then
 * the History is asked for from the top, and the notify comes last.
 */
#include "apps/ulvo-tree/src/seam.h"

#include "libs/ulvo-base/text.h"
#include "libs/ulvo-gui/div.h"

namespace ulvo_tree::changes {

ulvo_gui::Entity<Changes> changes_new(const ulvo_gui::Entity<tree::Ruvo>& tree, ulvo_gui::App& app) {
  return app.new_entity<Changes>([&](ulvo_gui::Context<Changes>& cx) {
    auto follow =
        cx.observe(tree, [](Changes&, ulvo_gui::Entity<tree::Ruvo>, ulvo_gui::Context<Changes>& own) { own.notify(); });
    // The entity holds the subscription itself, so the two end together, while the weak handle
    // keeps it from owning the workspace.
    return Changes{tree.downgrade(), std::move(follow)};
  });
}

}  // namespace ulvo_tree::changes

namespace ulvo_tree::tree {

void load_history(Ruvo&, RepoId, bool, TreeContext&) {}
void check_refs_changed(Ruvo&, RepoId, TreeContext&) {}

void apply_search(Ruvo& tree, TreeContext& cx) {
  OpenRepo* repo = current_repo(tree);
  if (!repo) return;
  // Trimming comes before the empty test, so "  fix " searches for "fix" and a few spaces clear
  // the search.
  const std::string text(ulvo_base::trim_unicode_whitespace(tree.search_input.read(cx.app()).text));
  if (text.empty()) {
    repo->search.reset();
  } else {
    repo->search = hist::HistorySearch{text, tree.search_mode};
  }
  load_history(tree, repo->id, true, cx);
  cx.notify();
}

}  // namespace ulvo_tree::tree

namespace ulvo_tree::tree {

ulvo_gui::AnyElement render_changes_tab(const ulvo_gui::Entity<Ruvo>&, ulvo_gui::Window&, ulvo_gui::App&) {
  return ulvo_gui::div();
}
ulvo_gui::AnyElement render_history_pane(Ruvo&, ulvo_gui::Window&, TreeContext&) { return ulvo_gui::div(); }

}  // namespace ulvo_tree::tree
