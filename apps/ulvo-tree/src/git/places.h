#pragma once
// Everything the Repository tab lists besides branches: stashes, remotes, worktrees,
// submodules, LFS files and HEAD's reflog. Each section is read on its own and holds its
// failure's text instead of a list, so one broken section never hides the others. Blocking;
// run it off the UI thread.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "apps/ulvo-tree/src/git/git.h"
#include "apps/ulvo-tree/src/git/network.h"
#include "apps/ulvo-tree/src/git/read_result.h"
#include "apps/ulvo-tree/src/git/recover.h"
#include "libs/ulvo-base/error.h"

namespace ulvo_tree::places {

struct Worktree {
  std::filesystem::path path;  // canonical when the folder exists, as git printed it otherwise
  std::optional<std::string> head;
  std::optional<std::string> branch;    // without "refs/heads/"; none when detached
  std::optional<std::string> locked;    // the reason, possibly empty
  std::optional<std::string> prunable;  // the reason, possibly empty
  bool bare = false;

  bool operator==(const Worktree&) const = default;
};

struct NotCheckedOut {
  bool operator==(const NotCheckedOut&) const = default;
};
struct CheckedOut {
  std::string head;  // the submodule's HEAD
  bool operator==(const CheckedOut&) const = default;
};
struct Unreadable {
  std::string error;
  bool operator==(const Unreadable&) const = default;
};
using SubmoduleState = std::variant<NotCheckedOut, CheckedOut, Unreadable>;

struct Submodule {
  SubmoduleState state;
  std::string path;
  std::string recorded_oid;  // what the index records
  bool conflicted = false;   // the gitlink stands at a stage other than 0

  bool operator==(const Submodule&) const = default;
};

struct LfsFile {
  std::string name;
  std::uint64_t size = 0;
  bool checkout = false;
  bool downloaded = false;

  bool operator==(const LfsFile&) const = default;
};

struct Places {
  ReadResult<std::vector<recover::StashEntry>> stashes;
  ReadResult<std::vector<network::Remote>> remotes;
  ReadResult<std::vector<Worktree>> worktrees;
  ReadResult<std::vector<Submodule>> submodules;
  ReadResult<std::vector<LfsFile>> lfs_files;
  ReadResult<std::vector<recover::ReflogEntry>> reflog;
};

// The newest reflog entries the section lists.
inline constexpr std::size_t kReflogLimit = 200;

// Reads the six sections one after another; never fails as a whole.
Places read_places(const git::GitProgram& program, const std::filesystem::path& folder);

// The worktree listing of `git worktree list --porcelain -z`, paths not yet resolved.
ulvo_base::Result<std::vector<Worktree>> parse_worktrees(std::string_view output);

// The files of a `lfs ls-files --long --json` run.
ulvo_base::Result<std::vector<LfsFile>> parse_lfs_files(std::string_view output);

}  // namespace ulvo_tree::places
