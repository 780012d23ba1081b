#pragma once
// The merge results of conflicted files while the user moves between changes: the shown
// conflict's unsaved result is set aside per path in its repository when another change is
// shown, or when its file is resolved outside, and taken back, with the merge's choices, when the
// file is shown (conflicted again) once more. Showing the change that stands already only reads
// it again. (`show_change`, `forget_settled_merges` and `results_to_keep` are declared with the calls the
// workspace makes, in seam.h.)
//
//   tree::show_change(tree, id, "f.txt", diff::ChangeKind::Conflicted, cx);   // a row click

#include <map>
#include <string>

#include "apps/ulvo-tree/src/workspace/tree.h"

namespace ulvo_tree::kept_merges {

// Whether the result editor holds edits or takes since the merge's text was loaded or saved.
bool result_unsaved(const tree::Ruvo& tree, ulvo_gui::App& app);
// Whether the shown conflict's file changed on disk since its merge was read: the last read
// found it otherwise, and the result was kept over it.
bool changed_on_disk(const tree::Ruvo& tree);

// The shown conflict's file is no longer unmerged: an unsaved result waits in its repository,
// and a toast says so. Whatever else was shown of the merge goes.
void keep_when_resolved(tree::Ruvo& tree, tree::TreeContext& cx);

// The shown conflict's first merge was just read: a result kept from an earlier tab comes back
// when the file still holds what it held then; otherwise it is dropped, and the fresh read stands.
void take_stored_result(tree::Ruvo& tree, tree::TreeContext& cx);

}  // namespace ulvo_tree::kept_merges
