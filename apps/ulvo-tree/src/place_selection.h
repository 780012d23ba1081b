#pragma once
// What the Repository tab has picked of a repository's places, for the places pane to show:
// a stash or a reflog entry (their commit), a remote, a worktree or a submodule.

#include <filesystem>
#include <string>
#include <variant>

#include "apps/ulvo-tree/src/recover.h"

namespace ulvo_tree::tree {

struct PickedStash {
  std::string oid;  // the stash's commit
};
struct PickedRemote {
  std::string name;
};
struct PickedWorktree {
  std::filesystem::path path;
};
struct PickedSubmodule {
  std::string path;
};
struct PickedReflog {
  recover::ReflogEntry entry;
};
using PlaceSelection = std::variant<PickedStash, PickedRemote, PickedWorktree, PickedSubmodule, PickedReflog>;

}  // namespace ulvo_tree::tree
