#pragma once
// The conflict view of the change pane: for a conflict with merged text, the three-way merge
// view over the result editor, where the user takes a side per conflict, saves the result and
// marks the file resolved; for a conflict without (a side deleted the file, or no text to merge),
// what happened and the whole-file actions. Every change of the repository is a job on its
// queue; the asks of this view go straight into the dialog slot.
//
//   if (conflicted) pane = render_conflict_view(tree, shown, window, cx);
//   take_conflict_side(tree, 1, ConflictChoice::Theirs, cx);   // a take button of the merge view

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "apps/ulvo-tree/src/git/job.h"
#include "apps/ulvo-tree/src/git/ops.h"
#include "apps/ulvo-tree/src/workspace/changes/shown_records.h"
#include "apps/ulvo-tree/src/workspace/tree.h"
#include "components/src/git/merging.h"

namespace ulvo_tree::conflict_pane {

using ulvo_components::git::merging::ConflictChoice;

// Our side's and their side's labels: by the operation in progress ("New base, {name}" and
// "Commit replayed, {name}" in a rebase), or "Current" and "Incoming" without one.
std::pair<std::string, std::string> conflict_side_labels(const std::optional<ops::OperationState>& operation,
                                                         ulvo_gui::App& app);

using PaneAction = std::function<void(tree::Ruvo&, tree::TreeContext&)>;
// A button labelled with `label_key`, in the widget set's variant `style` (0 accent, 1 surface,
// 3 transparent, 6 danger), that runs `action` on the workspace while it lives.
ulvo_gui::AnyElement pane_button(ulvo_gui::ElementId id, std::string_view label_key, std::uint8_t style, PaneAction action,
                                 const ulvo_gui::WeakEntity<tree::Ruvo>& tree, ulvo_gui::App& app);

// A take button of the merge view: conflict `index` of the view takes `choice` in the result.
// A conflict settled already, or a result whose markers were edited by hand, is refused with a
// warning toast.
void take_conflict_side(tree::Ruvo& tree, std::size_t index, ConflictChoice choice, tree::TreeContext& cx);
// Use Current File / Use Incoming File: git checks that side out; the path stays unmerged. Over
// an unsaved or a saved result it asks first.
void checkout_conflict_side(tree::Ruvo& tree, bool ours, tree::TreeContext& cx);
// Save: the result goes into the work-tree file, asking first when that file changed on disk
// since the merge was read.
void save_result(tree::Ruvo& tree, tree::TreeContext& cx);
// Stages the path as resolved once the result is saved, asking first while markers remain.
void mark_resolved(tree::Ruvo& tree, tree::TreeContext& cx);
// Asks, then removes the path from the work tree and the index.
void resolve_as_deleted(tree::Ruvo& tree, tree::TreeContext& cx);

// The conflict view of the shown change, whose view is a conflict.
ulvo_gui::AnyElement render_conflict_view(tree::Ruvo& tree, const tree::ShownChange& shown, ulvo_gui::Window& window,
                                          tree::TreeContext& cx);

}  // namespace ulvo_tree::conflict_pane
