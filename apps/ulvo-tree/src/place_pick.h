#pragma once
// The Repository tab's pick for the places pane. The commit details module owns `select_place`
// (with the details read of a picked stash or reflog entry); until it is in this tree, this
// stand-in of the same name stores the pick and closes the file view, so the tab's rows are wired
// to the call they keep.

#include "apps/ulvo-tree/src/tree.h"

namespace ulvo_tree::tree {

// Whether a row that would make `row` shows the stored pick: ids, names and submodule paths as
// texts, worktree paths component by component, reflog entries as the same entry wherever it
// now stands in the list.
bool same_place(const PlaceSelection& stored, const PlaceSelection& row);

void select_place(Ruvo& tree, PlaceSelection place, TreeContext& cx);

}  // namespace ulvo_tree::tree
