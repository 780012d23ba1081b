#pragma once
// Where the workspace and the panes meet: the reads, commands, dialog openers and bodies that one
// module calls and another owns, declared once here so that no caller depends on the owner's
// own header. The workspace calls none of the views' own: it reaches the areas above it only
// through the calls the window installs (area_calls.h).

#include <cstdint>
#include <filesystem>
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
