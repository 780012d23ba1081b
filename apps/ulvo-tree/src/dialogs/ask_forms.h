#pragma once
// The logic behind the form dialogs: what each form opens with (its inputs, their placeholders
// and first texts, the repository it is bound to), and how a submitted form becomes git jobs on
// that repository. Typed texts are trimmed before use; a missing required text is a warning
// toast and the form stays open.
//
//   open_branch_form(tree, std::nullopt, window, cx);   // Ask::NewBranch for the current repository
//   submit_ask_form(tree, cx);                          // its Go: "switch -c {name}" queued

#include <string>
#include <string_view>

#include "apps/ulvo-tree/src/workspace/asks.h"
#include "apps/ulvo-tree/src/workspace/tree.h"

namespace ulvo_tree::tree {

// A single-line form input showing `placeholder_key` translated while empty, holding `first`.
asks::Input new_form_input(const std::string& first, std::string_view placeholder_key, ulvo_gui::Window& window,
                           TreeContext& cx);

// The Go of the form that stands: its jobs are queued on the form's repository, in order, once
// the slot is empty; a refused form stays. Any other dialog is left alone.
void submit_ask_form(Ruvo& tree, TreeContext& cx);

// The dialog openers the panes' buttons call; a form takes its inputs from `window`.
void open_branch_form(Ruvo& tree, std::optional<std::string> start, ulvo_gui::Window& window, TreeContext& cx);
void open_tag_form(Ruvo& tree, std::optional<std::string> target, ulvo_gui::Window& window, TreeContext& cx);
void open_rename_form(Ruvo& tree, std::string branch, ulvo_gui::Window& window, TreeContext& cx);
void open_stash_form(Ruvo& tree, ulvo_gui::Window& window, TreeContext& cx);
void open_remote_form(Ruvo& tree, std::optional<network::Remote> remote, ulvo_gui::Window& window, TreeContext& cx);
void open_upstream_chooser(Ruvo& tree, std::string branch, TreeContext& cx);

}  // namespace ulvo_tree::tree
