#pragma once
// The merge results of conflicted files while the user moves between changes: the shown
// conflict's unsaved result is set aside per path in its repository when another change is
// shown, or when its file is resolved outside, and taken back, with the merge's choices, when the
// file is shown (conflicted again) once more. Showing the change that stands already only reads
// it again.
//
//   tree::show_change(tree, id, "f.txt", diff::ChangeKind::Conflicted, cx);   // a row click

#include <map>
#include <string>

#include "apps/ulvo-tree/src/workspace/job_records.h"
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

// The unsaved results of repository `repo` as they would be kept beyond its tab, by path: the
// set-aside ones, the shown one when it holds edits, and the ones still waiting from before.
std::map<std::string, drafts::StoredMerge> results_to_keep(const tree::Ruvo& tree, const tree::OpenRepo& repo,
                                                           ulvo_gui::App& app);

// What follows the saving of `contents` as `path`'s merge result: while that conflict is shown,
// what was saved is its merge's loaded text, and the path counts as saved in its repository.
tree::AfterJob show_saved_text(std::string path, std::string contents);

// What follows a whole side checked out over conflicted `path`, or the file resolved as deleted:
// the user's choice over its result, so while that conflict is shown its result counts as unsaved
// no more, and the read that follows shows that side as the loaded text, or closes the pane
// without keeping the result.
tree::AfterJob take_chosen_side(std::string path);

}  // namespace ulvo_tree::kept_merges

namespace ulvo_tree::tree {

// Shows `path` of repository `id` on side `kind` in the change pane. The change shown already is
// only read again; before another one, the shown
// conflict's unsaved merge result is set aside, and a conflict shown again takes its own back.
void show_change(Ruvo& tree, RepoId id, std::string path, diff::ChangeKind kind, TreeContext& cx);
// After a status read of repository `id`: saved merge results, and results kept from an earlier
// tab, of files that are no longer unmerged are forgotten (the kept ones unseen); set-aside ones
// stay until the file conflicts again and is shown.
void forget_settled_merges(Ruvo& tree, RepoId id);

}  // namespace ulvo_tree::tree
