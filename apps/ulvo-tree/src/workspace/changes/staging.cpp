/*
 * Turns picks on the drawn diff into a patch job for the queue. The hunk button and the lines
 * button both end in `stage_picked_lines`, which translates block indices into hunk indices,
 * builds the patch and queues it with the raw diff the user saw.
 */
#include "apps/ulvo-tree/src/workspace/changes/staging.h"

#include <optional>
#include <utility>

#include "apps/ulvo-tree/src/workspace/changes/pick.h"
#include "apps/ulvo-tree/src/workspace/queue.h"
#include "libs/ulvo-base/log.h"

namespace ulvo_tree::pick {

using diff::ChangeKind;
using tree::Ruvo;
using tree::ShownChange;
using tree::TreeContext;

namespace {

// None for a block that has no hunk behind it and for an index past the end, so callers need no
// range check.
std::optional<std::size_t> hunk_of(const diff::TextDisplay& text, std::size_t block) {
  return block < text.sources.size() ? text.sources[block] : std::nullopt;
}

}  // namespace

void stage_hunk(Ruvo& tree, std::size_t block, TreeContext& cx) {
  if (!tree.shown->selected_change || !tree.shown->selected_change->view) return;
  const auto* text = std::get_if<diff::TextDisplay>(&*tree.shown->selected_change->view);
  if (!text || block >= text->blocks->size()) return;
  const auto* hunk = std::get_if<ulvo_components::git::diff::DiffHunk>(&(*text->blocks)[block]);
  if (!hunk) return;
  tree::LinePick picks;
  for (std::size_t k = 0; k < hunk->lines.size(); ++k) picks.insert({block, k});
  stage_picked_lines(tree, picks, cx);
}

void stage_picked(Ruvo& tree, TreeContext& cx) {
  if (!tree.shown->selected_change) return;
  // A copy, so the set being walked is not part of the shown change.
  const tree::LinePick picks = tree.shown->selected_change->picks;
  stage_picked_lines(tree, picks, cx);
}

void stage_picked_lines(Ruvo& tree, const tree::LinePick& picks, TreeContext& cx) {
  const auto found = find_shown_entry(tree);
  if (!found || !tree.shown->selected_change || !tree.shown->selected_change->view) return;
  const ShownChange& shown = *tree.shown->selected_change;
  const auto* text = std::get_if<diff::TextDisplay>(&*shown.view);
  if (!text) return;
  diff::PickedLines translated;
  for (const auto& [block, line] : picks) {
    // Blocks and hunks are numbered apart: if `sources` maps block 3 to hunk 1, pick (3, 2)
    // becomes (1, 2). Picks without a hunk fall away.
    if (auto hunk = hunk_of(*text, block)) translated.insert({*hunk, line});
  }
  const bool reverse = shown.kind == ChangeKind::Staged;
  auto patch = diff::build_patch(*text->parsed, translated, reverse);
  if (!patch) {
    ulvo_base::log::info(kLogTarget, "tree: no changed line was picked");
    return;
  }
  // Uses `view_mode`, not `read_mode`: the diff arguments must match the view on screen even while
  // a read in another mode is running.
  job::ApplyPatchJob job{text->raw, diff::change_diff_args(found->entry, shown.kind, shown.view_mode),
                         std::move(*patch), reverse};
  work::enqueue_job(tree, shown.repo, std::move(job), cx);
}

}  // namespace ulvo_tree::pick
