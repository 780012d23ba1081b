#pragma once
// Where the workspace and the panes meet: the reads, commands, dialog openers and bodies that one
// module calls and another owns, declared once here so that no caller depends on the owner's
// own header.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "apps/ulvo-tree/src/git/network.h"
#include "apps/ulvo-tree/src/git/ops.h"
#include "apps/ulvo-tree/src/git/repo_id.h"
#include "apps/ulvo-tree/src/workspace/tree.h"
#include "libs/ulvo-gui/subscription.h"

namespace ulvo_tree::tree {

// The refs moved: History's picked commit is read again for its refs, and shown as it was until
// the new read is in (the picked commits' module holds it).
void read_details_again(Ruvo& tree, RepoId id, TreeContext& cx);
// An amend of `replaced` went in: while History shows `replaced`, it shows the commit that
// replaced it instead.
void follow_amended_commit(Ruvo& tree, RepoId id, const std::string& replaced, TreeContext& cx);
// Reads the shown change again in the background into its `view` (the change pane's module
// holds it); closes the pane when the change is no longer listed.
void load_change_view(Ruvo& tree, TreeContext& cx);
// Shows `path` of repository `id` on side `kind` in the change pane (the change pane's module
// holds it). The change shown already is only read again; before another one, the shown
// conflict's unsaved merge result is set aside, and a conflict shown again takes its own back.
void show_change(Ruvo& tree, RepoId id, std::string path, diff::ChangeKind kind, TreeContext& cx);
// A plain git job of repository `id` ended well (the conflict view's module holds it). A whole side
// checked out over the shown conflict's file, or the file resolved as deleted, was the user's
// choice over its result: the result counts as unsaved no more, so the read that follows shows
// that side as the loaded text, or closes the pane without keeping the result.
void whole_file_chosen(Ruvo& tree, RepoId id, const job::GitJob& job, ulvo_gui::App& app);
// After a status read of repository `id`: saved merge results, and results kept from an earlier
// tab, of files that are no longer unmerged are forgotten (the kept ones unseen); set-aside ones
// stay until the file conflicts again and is shown.
void forget_settled_merges(Ruvo& tree, RepoId id);
// Shows the history of `path` (relative to the current work tree) in the file view.
void load_file_log(Ruvo& tree, std::string path, TreeContext& cx);
// Stops the clone and every repository's network run, running job and reads.
void stop_all_runs(Ruvo& tree, TreeContext& cx);

// The dialog openers the panes' buttons call; a form takes its inputs from `window`.
void open_branch_form(Ruvo& tree, std::optional<std::string> start, ulvo_gui::Window& window, TreeContext& cx);
void open_tag_form(Ruvo& tree, std::optional<std::string> target, ulvo_gui::Window& window, TreeContext& cx);
void open_rename_form(Ruvo& tree, std::string branch, ulvo_gui::Window& window, TreeContext& cx);
void open_stash_form(Ruvo& tree, ulvo_gui::Window& window, TreeContext& cx);
void open_remote_form(Ruvo& tree, std::optional<network::Remote> remote, ulvo_gui::Window& window, TreeContext& cx);
void open_upstream_chooser(Ruvo& tree, std::string branch, TreeContext& cx);
// The standing dialog over the window; an empty element (false) when the slot is empty.
ulvo_gui::AnyElement render_ask(Ruvo& tree, ulvo_gui::Window& window, TreeContext& cx);

// The sidebar's tab bodies and the panes beside it.
ulvo_gui::AnyElement render_changes_tab(const ulvo_gui::Entity<Ruvo>& tree, ulvo_gui::Window& window,
                                        ulvo_gui::App& app);
ulvo_gui::AnyElement render_branches_tab(const ulvo_gui::Entity<Ruvo>& tree, ulvo_gui::Window& window,
                                         ulvo_gui::App& app);
ulvo_gui::AnyElement render_repository_tab(const ulvo_gui::Entity<Ruvo>& tree, ulvo_gui::Window& window,
                                           ulvo_gui::App& app);
ulvo_gui::AnyElement render_refs_pane(Ruvo& tree, ulvo_gui::Window& window, TreeContext& cx);
// The commit details pane beside History, showing the current repository's picked commit.
ulvo_gui::AnyElement render_history_pane(Ruvo& tree, ulvo_gui::Window& window, TreeContext& cx);
// The File History and Blame buttons of a file (relative to the current work tree).
ulvo_gui::AnyElement file_view_buttons(const ulvo_gui::WeakEntity<Ruvo>& tree, std::string path, ulvo_gui::App& app);

}  // namespace ulvo_tree::tree

namespace ulvo_tree::hist {

// A History page of the repository, from the top or after the pages read.
void load_history(tree::Ruvo& tree, RepoId id, bool from_top, tree::TreeContext& cx);
// Reads the History again from the top when the refs moved since it was read.
void check_refs_changed(tree::Ruvo& tree, RepoId id, tree::TreeContext& cx);
// The History search input was submitted: its trimmed text with `search_mode` becomes the
// current repository's search and its History is read from the top. An empty text clears it:
// the plain History shows at once when its rows are at hand (set aside while the search was
// shown), and is read from the top otherwise.
void apply_search(tree::Ruvo& tree, tree::TreeContext& cx);
// The search box's text changed: emptied while a search is in effect, the search is cleared at
// once, without waiting for Enter.
void search_text_changed(tree::Ruvo& tree, tree::TreeContext& cx);
// A new "Search in" mode; the query runs again in it only when the box holds one.
void choose_search_mode(tree::Ruvo& tree, FindMode mode, tree::TreeContext& cx);

}  // namespace ulvo_tree::hist

namespace ulvo_tree::moves {

// Branches and tags, into the repository's `refs`.
void load_refs(tree::Ruvo& tree, RepoId id, tree::TreeContext& cx);

enum class StashVerb : std::uint8_t { Apply = 0, Pop = 1, Drop = 2 };

// Branch, tag, stash, worktree and operation commands: each queues git work on the current
// repository (or asks first) and never waits for git.
void run_ref_command(tree::Ruvo& tree, std::vector<std::string> argv, tree::TreeContext& cx);
void switch_branch(tree::Ruvo& tree, std::string name, bool remote, tree::TreeContext& cx);
void merge_ref(tree::Ruvo& tree, std::string name, tree::TreeContext& cx);
void confirm_rebase(tree::Ruvo& tree, std::string target, std::string display_name, tree::TreeContext& cx);
void delete_branch(tree::Ruvo& tree, std::string name, bool force, tree::TreeContext& cx);
void confirm_delete_tag(tree::Ruvo& tree, std::string name, tree::TreeContext& cx);
void unset_upstream(tree::Ruvo& tree, std::string branch, tree::TreeContext& cx);
void cherry_pick_commit(tree::Ruvo& tree, std::string oid, std::size_t parent_count, tree::TreeContext& cx);
void revert_commit(tree::Ruvo& tree, std::string oid, std::size_t parent_count, tree::TreeContext& cx);
void continue_operation(tree::Ruvo& tree, ops::OperationKind kind, tree::TreeContext& cx);
void prune_worktrees(tree::Ruvo& tree, tree::TreeContext& cx);
void stash_action(tree::Ruvo& tree, std::size_t index, StashVerb verb, tree::TreeContext& cx);
void confirm_remove_remote(tree::Ruvo& tree, std::string name, tree::TreeContext& cx);

}  // namespace ulvo_tree::moves

namespace ulvo_tree::asks {

// The dialog slot's confirmations the panes' buttons open, and its close.
void confirm_remove_worktree(std::filesystem::path path, tree::Ruvo& tree, tree::TreeContext& cx);
void confirm_skip(ops::OperationKind kind, tree::Ruvo& tree, tree::TreeContext& cx);
void confirm_abort(ops::OperationKind kind, tree::Ruvo& tree, tree::TreeContext& cx);
void dismiss_ask(tree::Ruvo& tree, tree::TreeContext& cx);

}  // namespace ulvo_tree::asks

namespace ulvo_tree::committing {

// The commit identity, into the repository's `identity`; one read at a time per repository.
void load_identity(tree::Ruvo& tree, RepoId id, tree::TreeContext& cx);
// As load_identity, unless a status read of the repository is on its way: it ends with an
// identity read, which answers this ask too.
void ask_identity(tree::Ruvo& tree, RepoId id, tree::TreeContext& cx);

}  // namespace ulvo_tree::committing

namespace ulvo_tree::places {

// Stashes, remotes, worktrees, submodules, LFS files and reflog, into `places` (places_state.cpp).
void load_places(tree::Ruvo& tree, RepoId id, tree::TreeContext& cx);

}  // namespace ulvo_tree::places

namespace ulvo_tree::kept_merges {

// The unsaved results of repository `repo` as they would be kept beyond its tab, by path: the
// set-aside ones, the shown one when it holds edits, and the ones still waiting from before.
std::map<std::string, drafts::StoredMerge> results_to_keep(const tree::Ruvo& tree, const tree::OpenRepo& repo,
                                                           ulvo_gui::App& app);

}  // namespace ulvo_tree::kept_merges
