#pragma once
// The command lines that start a cherry-pick or a revert of one commit and that continue, skip or
// abort the operation that stopped half way. Pure: each builds the argument list of one git job.
//
//   run_ref_command(tree, operation_commands::continue_operation(ops::OperationKind::Rebase), cx);
//   // rebase --continue

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "apps/ulvo-tree/src/git/ops.h"

namespace ulvo_tree::operation_commands {

using Argv = std::vector<std::string>;

// The git word of an interrupted operation: merge, rebase, cherry-pick, revert, am.
std::string_view operation_word(ops::OperationKind kind);

// The commit `oid` as git printed it (a hash, never a name); a merge commit, one of
// `parent_count` parents, is taken against its first parent.
Argv cherry_pick(const std::string& oid, std::size_t parent_count);
Argv revert(const std::string& oid, std::size_t parent_count);

Argv continue_operation(ops::OperationKind kind);
Argv skip_operation(ops::OperationKind kind);
Argv abort_operation(ops::OperationKind kind);

}  // namespace ulvo_tree::operation_commands
