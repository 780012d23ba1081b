#pragma once
// The dialogs that show what an operation would do before it runs, offer a choice, or report
// that another git holds a lock: force push, the chooser, clean, moving the branch back, and the
// lock. Their data comes from background reads; each is drawn from its variant on every frame,
// and its Go queues the job built from what the dialog showed.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "apps/ulvo-tree/src/workspace/asks.h"
#include "apps/ulvo-tree/src/workspace/tree.h"
#include "libs/ulvo-gui/element.h"

namespace ulvo_tree::tree {

// The commit lines of a preview under their heading `key` ("{n}" and "{commits}", the ".one"
// form for one), or the text of `none` when there are none.
std::string commit_lines_text(std::string_view key, std::string_view none, const std::vector<std::string>& lines,
                              const ulvo_gui::App& app);
// "{branch} goes to {target} on {remote}, …" and the remote's commits a force push overwrites.
std::string force_push_message(const network::PushPreview& preview, const ulvo_gui::App& app);
// "{what} moves from {from} to {to}. …" and the commits that leave the branch.
std::string move_branch_message(const recover::MovePreview& preview, const ulvo_gui::App& app);

// One row of the chooser: a button ("tree-choice", index) labelled with the item.
ulvo_gui::AnyElement choice_row(const std::string& item, std::size_t index, asks::ChoosePurpose purpose,
                                const std::string& branch, RepoId repo, ulvo_gui::WeakEntity<Ruvo> tree);

ulvo_gui::AnyElement force_push_dialog(const asks::ForcePush& ask, TreeContext& cx);
ulvo_gui::AnyElement choose_dialog(const asks::Choose& ask, TreeContext& cx);
ulvo_gui::AnyElement clean_dialog(const asks::Clean& ask, TreeContext& cx);
ulvo_gui::AnyElement move_branch_dialog(const asks::MoveBranch& ask, TreeContext& cx);
ulvo_gui::AnyElement locked_dialog(const asks::Locked& ask, TreeContext& cx);

}  // namespace ulvo_tree::tree
