#include "apps/ulvo-tree/src/seam.h"

#include "libs/ulvo-base/text.h"
#include "libs/ulvo-gui/div.h"

namespace ulvo_tree::changes {

ulvo_gui::Entity<Changes> changes_new(const ulvo_gui::Entity<tree::Ruvo>& tree, ulvo_gui::App& app) {
  return app.new_entity<Changes>([&](ulvo_gui::Context<Changes>& cx) {
    auto follow =
        cx.observe(tree, [](Changes&, ulvo_gui::Entity<tree::Ruvo>, ulvo_gui::Context<Changes>& own) { own.notify(); });
    return Changes{tree.downgrade(), std::move(follow)};
  });
}

ulvo_gui::AnyElement Changes::render(ulvo_gui::Window&, ulvo_gui::Context<Changes>&) { return ulvo_gui::div(); }

}  // namespace ulvo_tree::changes

namespace ulvo_tree::tree {

void load_history(Ruvo&, RepoId, bool, TreeContext&) {}
void check_refs_changed(Ruvo&, RepoId, TreeContext&) {}
void load_refs(Ruvo&, RepoId, TreeContext&) {}

void apply_search(Ruvo& tree, TreeContext& cx) {
  OpenRepo* repo = current_repo(tree);
  if (!repo) return;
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

void run_ref_command(Ruvo&, std::vector<std::string>, TreeContext&) {}
void switch_branch(Ruvo&, std::string, bool, TreeContext&) {}
void merge_ref(Ruvo&, std::string, TreeContext&) {}
void confirm_rebase(Ruvo&, std::string, std::string, TreeContext&) {}
void delete_branch(Ruvo&, std::string, bool, TreeContext&) {}
void confirm_delete_tag(Ruvo&, std::string, TreeContext&) {}
void unset_upstream(Ruvo&, std::string, TreeContext&) {}
void cherry_pick_commit(Ruvo&, std::string, std::size_t, TreeContext&) {}
void revert_commit(Ruvo&, std::string, std::size_t, TreeContext&) {}
void continue_operation(Ruvo&, ops::OperationKind, TreeContext&) {}
void prune_worktrees(Ruvo&, TreeContext&) {}
void stash_action(Ruvo&, std::size_t, StashVerb, TreeContext&) {}

void open_branch_form(Ruvo&, std::optional<std::string>, ulvo_gui::Window&, TreeContext&) {}
void open_tag_form(Ruvo&, std::optional<std::string>, ulvo_gui::Window&, TreeContext&) {}
void open_rename_form(Ruvo&, std::string, ulvo_gui::Window&, TreeContext&) {}
void open_stash_form(Ruvo&, ulvo_gui::Window&, TreeContext&) {}
void open_remote_form(Ruvo&, std::optional<network::Remote>, ulvo_gui::Window&, TreeContext&) {}
void open_upstream_chooser(Ruvo&, std::string, TreeContext&) {}
void confirm_remove_remote(Ruvo&, std::string, TreeContext&) {}
void confirm_remove_worktree(std::filesystem::path, Ruvo&, TreeContext&) {}
void confirm_skip(ops::OperationKind, Ruvo&, TreeContext&) {}
void confirm_abort(ops::OperationKind, Ruvo&, TreeContext&) {}
void dismiss_ask(Ruvo& tree, TreeContext& cx) {
  tree.ask.reset();
  cx.notify();
}
ulvo_gui::AnyElement render_ask(Ruvo&, ulvo_gui::Window&, TreeContext&) { return {}; }

ulvo_gui::AnyElement render_changes_tab(const ulvo_gui::Entity<Ruvo>&, ulvo_gui::Window&, ulvo_gui::App&) {
  return ulvo_gui::div();
}
ulvo_gui::AnyElement render_history_pane(Ruvo&, ulvo_gui::Window&, TreeContext&) { return ulvo_gui::div(); }

}  // namespace ulvo_tree::tree
