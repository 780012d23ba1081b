#pragma once
// Partial staging of the shown change: picked lines or a whole hunk become a patch of exactly
// those changed lines, queued on the shown change's repository with the snapshot the job compares
// against, so that the job refuses when the file changed since it was shown.
//
//   stage_picked(tree, cx);   // the lines button

#include <cstddef>

#include "apps/ulvo-tree/src/workspace/changes/shown_records.h"
#include "apps/ulvo-tree/src/workspace/tree.h"

namespace ulvo_tree::pick {

// The hunk button: stages (or unstages) every line of that hunk, leaving the picks as they are.
void stage_hunk(tree::Ruvo& tree, std::size_t block, tree::TreeContext& cx);
// The lines button: stages (or unstages) the picked lines.
void stage_picked(tree::Ruvo& tree, tree::TreeContext& cx);
// Both staging roads end here: a patch of exactly the changed lines among `picks`, queued on the
// shown change's repository with the snapshot the job compares against.
void stage_picked_lines(tree::Ruvo& tree, const tree::LinePick& picks, tree::TreeContext& cx);

}  // namespace ulvo_tree::pick
