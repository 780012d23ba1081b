/*
 * Compares places picked in the Repository tab and stores a new pick in the current repository,
 * closing the file view as it does so.
 */
#include "apps/ulvo-tree/src/place_pick.h"

#include <utility>

namespace ulvo_tree::tree {

bool same_place(const PlaceSelection& stored, const PlaceSelection& row) {
  // Past this check both variants hold the same alternative, so the `std::get` calls on `row`
  // cannot throw.
  if (stored.index() != row.index()) return false;
  if (const auto* stash = std::get_if<StashPlace>(&stored)) return stash->oid == std::get<StashPlace>(row).oid;
  if (const auto* remote = std::get_if<RemotePlace>(&stored)) return remote->name == std::get<RemotePlace>(row).name;
  if (const auto* worktree = std::get_if<WorktreePlace>(&stored)) return worktree->path == std::get<WorktreePlace>(row).path;
  if (const auto* submodule = std::get_if<SubmodulePlace>(&stored))
    return submodule->path == std::get<SubmodulePlace>(row).path;
  // Only the reflog entry is left here; a new alternative needs its own branch above.
  return recover::places_entry_eq(std::get<recover::ReflogEntry>(stored), std::get<recover::ReflogEntry>(row));
}

void select_place(Ruvo& tree, PlaceSelection place, TreeContext& cx) {
  // The file view closes even when no repository is current and the pick is dropped.
  tree.look.reset();
  if (OpenRepo* repo = current_repo(tree)) repo->place_selection = std::move(place);
  cx.notify();
}

}  // namespace ulvo_tree::tree
