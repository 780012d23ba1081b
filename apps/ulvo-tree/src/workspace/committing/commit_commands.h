#pragma once
// Behind the commit box and the identity dialog: the two inputs become a commit job of the
// current repository, which clears their draft once it went in; and the identity, edited in its
// dialog, is written back with two `git config` jobs, then read again.
//
//   commit_inputs(tree, cx);   // the commit box's Commit

#include "apps/ulvo-tree/src/workspace/tree.h"
#include "libs/ulvo-gui/window.h"

namespace ulvo_tree::committing {

// The commit box's commit: queues the inputs' message on the current repository, amending when
// amend is on. Nothing without a current repository or while the last message is being read.
void commit_inputs(tree::Ruvo& tree, tree::TreeContext& cx);
// The identity dialog of the current repository, filled with its identity as last read.
void open_identity_dialog(tree::Ruvo& tree, ulvo_gui::Window& window, tree::TreeContext& cx);
// The dialog's Save: the trimmed name and e-mail go to git, user name first; an empty one is
// refused and the dialog stays.
void save_identity(tree::Ruvo& tree, tree::TreeContext& cx);

}  // namespace ulvo_tree::committing
