#pragma once
// The commit box during an interrupted merge, cherry-pick, revert or rebase stop: while it waits
// for its commit, the box holds the message git prepared for it in place of the repository's
// draft, an edit of it is what the commit gets (by the commit button or by Continue), and once the
// operation ends the box gets its draft back, so nothing of one operation's message reaches a
// later commit.
//
//   follow_operation_message(tree, repo, cx);   // an operation read of `repo` was stored

#include <optional>

#include "apps/ulvo-tree/src/git/job.h"
#include "apps/ulvo-tree/src/git/ops.h"
#include "apps/ulvo-tree/src/workspace/tree.h"

namespace ulvo_tree::tree {

// After an operation read of `repo` was stored: a message git prepared takes the draft's place in
// the box (or in the repository's stored draft while another repository is current); a new one,
// as at the next rebase stop, replaces the last; none gives the draft back. A message read as it
// was last put there leaves the user's edit of it alone.
void follow_operation_message(Ruvo& tree, OpenRepo& repo, TreeContext& cx);

// The message that Continue of `kind` in the current repository gives git: the box's, while it
// holds the operation's message and is not empty; none leaves git's own.
std::optional<job::PreparedMessage> continued_message(const Ruvo& tree, ops::OperationKind kind, ulvo_gui::App& app);

}  // namespace ulvo_tree::tree
