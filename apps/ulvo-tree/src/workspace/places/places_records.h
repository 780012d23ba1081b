#pragma once
// A repository's places (stashes, remotes, worktrees, submodules, large files, the reflog) as
// the Repository tab reads them, what the tab picked and the commit it shows.
//
//   if (repo.places_state->places) … repo.places_state->places->stashes …

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "apps/ulvo-tree/src/git/places.h"
#include "apps/ulvo-tree/src/git/recover.h"
#include "apps/ulvo-tree/src/workspace/changes/shown_records.h"

namespace ulvo_tree::tree {

struct PlaceRows;

// What the Repository tab picked.
struct StashPlace {
  std::string oid;
};
struct RemotePlace {
  std::string name;
};
struct WorktreePlace {
  std::filesystem::path path;
};
struct SubmodulePlace {
  std::string path;
};
using PlaceSelection = std::variant<StashPlace, RemotePlace, WorktreePlace, SubmodulePlace, recover::ReflogEntry>;

struct PlacesState {
  // The last stored places read; none until the first one is stored. A running read keeps it.
  std::optional<places::Places> places;
  std::uint64_t places_generation = 0;  // numbers the places reads: only the newest one's is stored
  std::optional<PlaceSelection> place_selection;
  CommitView place_view;  // the picked stash's or reflog entry's commit
  // The tab's rows, made when the tab first draws a stored places read; storing a read drops them.
  mutable std::shared_ptr<const PlaceRows> place_rows;
};

}  // namespace ulvo_tree::tree
