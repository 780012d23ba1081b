#pragma once
// The working-tree status of a repository read into records: where HEAD stands, every changed,
// conflicted, untracked and ignored path, and the line counts of the staged and unstaged changes.
// Paths are exactly as git prints them with -z: never quoted, any byte git allows.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "apps/ulvo-tree/src/git/git.h"
#include "libs/ulvo-base/error.h"

namespace ulvo_tree::status {

// A tracked change: the index letter (X) and the work-tree letter (Y), each one of ".MTADRC";
// "." means that side is unchanged.
struct Changed {
  char index = '.';
  char worktree = '.';
  bool operator==(const Changed&) const = default;
};
// An unmerged path: git's two letters as they stand ("UU", "AA", "DU", …).
struct Conflicted {
  std::string letters;
  bool operator==(const Conflicted&) const = default;
};
struct Untracked {
  bool operator==(const Untracked&) const = default;
};
struct Ignored {
  bool operator==(const Ignored&) const = default;
};
using StatusKind = std::variant<Changed, Conflicted, Untracked, Ignored>;

struct StatusEntry {
  // Relative to the top of the work tree; an untracked or ignored folder keeps its trailing "/".
  std::string path;
  // Where a rename or copy started from.
  std::optional<std::string> old_path;
  StatusKind kind;
  // The path is a submodule (git's "S" state): its sides are commits, which no blob or file holds.
  bool submodule = false;
  bool operator==(const StatusEntry&) const = default;
};

// Added then removed lines; none for a binary file.
using LineCounts = std::optional<std::pair<std::uint64_t, std::uint64_t>>;

struct WorkStatus {
  std::vector<StatusEntry> entries;  // in git's order
  std::optional<std::string> oid;    // none while the branch has no commit
  std::optional<std::string> head;   // none when HEAD is detached
  std::optional<std::string> upstream;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> ahead_behind;  // ahead, behind
  std::map<std::string, LineCounts> staged_counts;    // index against HEAD
  std::map<std::string, LineCounts> unstaged_counts;  // work tree against the index
};

// Reads the status of the repository whose work tree is `folder`. Blocking.
ulvo_base::Result<WorkStatus> read_status(const git::GitProgram& program, const std::filesystem::path& folder);

// The output of `status --porcelain=v2 -z --branch` as records; the counts are left empty.
ulvo_base::Result<WorkStatus> parse_status(std::string_view bytes);

// The output of a `--numstat -z` run: path to counts. A rename is found under its new path.
ulvo_base::Result<std::map<std::string, LineCounts>> parse_numstat(std::string_view bytes);

}  // namespace ulvo_tree::status
