#pragma once
// Interrupted operations: which merge, rebase, cherry-pick, revert or patch series stopped half
// way, told by its marker files in the git folder, and whether a failed command left conflicts.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "apps/ulvo-tree/src/git/git.h"
#include "libs/ulvo-base/error.h"

namespace ulvo_tree::ops {

enum class OperationKind : std::uint8_t { Merge = 0, Rebase = 1, CherryPick = 2, Revert = 3, Am = 4 };

struct OperationState {
  // The current branch; for a rebase, the commit it builds onto ("abc1234 subject").
  std::string current;
  // What is being brought in: the other head's description, or "{next}/{last}" for a patch series.
  std::string incoming;
  OperationKind kind = OperationKind::Merge;
  // The message git prepared for the commit the operation waits for, without its comment lines:
  // a merge's, cherry-pick's or revert's own, or the replayed commit's at a rebase stop. None when
  // it waits for no commit of its own (a patch series, a rebase between its stops).
  std::optional<std::string> message;

  bool operator==(const OperationState&) const = default;
};

// Where, in the git folder, the commit that operation `kind` waits for takes its message from.
std::string_view prepared_message_file(OperationKind kind);

// The operation in progress, nothing when there is none. Git runs in the work tree; the marker
// files are looked for in the git folder.
ulvo_base::Result<std::optional<OperationState>> read_operation(const git::GitProgram& program,
                                                                const std::filesystem::path& work_tree,
                                                                const std::filesystem::path& git_folder);

// The short name of HEAD's branch, or the description of HEAD's commit when it is detached.
ulvo_base::Result<std::string> current_branch(const git::GitProgram& program, const std::filesystem::path& folder);

// "{abbreviated id} {subject}" of a revision.
ulvo_base::Result<std::string> describe_commit(const git::GitProgram& program, const std::filesystem::path& folder,
                                               const std::string& revision);

// The files a failed git command left in conflict: the unmerged paths, once, when git's text
// says it stopped on a conflict; none otherwise. Never fails: a failing look at the index is
// logged and counts as none.
std::vector<std::string> conflicts_left(const git::GitProgram& program, const std::filesystem::path& folder,
                                        std::string_view error_text);

// Whether a failed pull, merge, rebase, revert or cherry-pick left unmerged entries behind.
// Never fails: a failing look at the index is logged and counts as none.
bool failed_with_conflicts(const git::GitProgram& program, const std::filesystem::path& folder,
                           const std::vector<std::string>& args, std::string_view error_text);

}  // namespace ulvo_tree::ops
