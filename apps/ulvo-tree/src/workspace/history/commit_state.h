#pragma once
// The picked commits of an open repository and their reads: History's pick (`commit_view`) and
// the Repository tab's stash or reflog entry (`place_view`), each read in the background with its
// header, message and touched files, and the diff of one picked touched file. There is no request
// counter: a result is applied only while its view still shows the same commit (and, for a
// file, the same picked index), so picking A then B before A's details arrive shows B.
//
//   load_commit_details(tree, DetailsKind::Commit, oid, cx);   // a click in the History list
//   load_commit_file(tree, DetailsKind::Commit, 2, cx);         // a touched file of it

#include <cstddef>
#include <string>
#include <variant>

#include "apps/ulvo-tree/src/git/look.h"
#include "apps/ulvo-tree/src/git/read_result.h"
#include "apps/ulvo-tree/src/workspace/changes/shown_records.h"
#include "apps/ulvo-tree/src/workspace/places/places_records.h"
#include "apps/ulvo-tree/src/workspace/tree.h"

namespace ulvo_tree::tree {

// The view a kind's details belong to in `repo`.
CommitView& commit_view_of(OpenRepo& repo, DetailsKind kind);
const CommitView& commit_view_of(const OpenRepo& repo, DetailsKind kind);

// Picks `oid` in the current repository's view of `kind` and reads its details; always closes
// the file view.
void load_commit_details(Ruvo& tree, DetailsKind kind, std::string oid, TreeContext& cx);
// Picks touched file `index` of the shown commit and reads its diff; nothing while the details
// are loading or failed, or past the last file.
void load_commit_file(Ruvo& tree, DetailsKind kind, std::size_t index, TreeContext& cx);
// The Repository tab's pick: stored, and for a stash or reflog entry its details read.
void select_place(Ruvo& tree, PlaceSelection place, TreeContext& cx);
// Whether a row that would make `row` shows the stored pick: ids, names and submodule paths as
// texts, worktree paths component by component, reflog entries as the same entry wherever it
// now stands in the list.
bool same_place(const PlaceSelection& stored, const PlaceSelection& row);

// Applies the details of `oid` while the view of `kind` in repository `id` still shows it.
void finish_commit_details(Ruvo& tree, RepoId id, DetailsKind kind, const std::string& oid,
                           ReadResult<look::CommitDetails> read, TreeContext& cx);
// Applies the diff of file `index` of `oid` while that file of that commit is still picked.
void finish_commit_file(Ruvo& tree, RepoId id, DetailsKind kind, const std::string& oid, std::size_t index,
                        ChangeView view, TreeContext& cx);

// An amend of `replaced` went in: while History shows `replaced`, it shows the commit that
// replaced it instead.
void follow_amended_commit(Ruvo& tree, RepoId id, const std::string& replaced, TreeContext& cx);

// The refs moved: History's picked commit is read again for its refs, and shown as it was until
// the new read is in.
void read_details_again(Ruvo& tree, RepoId id, TreeContext& cx);

}  // namespace ulvo_tree::tree
