#include "apps/ulvo-tree/src/git/operation_commands.h"

#include "apps/ulvo-tree/src/git/diff.h"

namespace ulvo_tree::operation_commands {

namespace {

Argv pick_commit(std::string_view word, const std::string& oid, std::size_t parent_count) {
  Argv argv{std::string(word)};
  for (auto& arg : diff::mainline_args(parent_count)) argv.push_back(std::move(arg));
  argv.push_back(oid);
  return argv;
}

Argv operation_step(ops::OperationKind kind, std::string_view step) {
  return {std::string(operation_word(kind)), std::string(step)};
}

}  // namespace

std::string_view operation_word(ops::OperationKind kind) {
  switch (kind) {
    case ops::OperationKind::Merge:
      return "merge";
    case ops::OperationKind::Rebase:
      return "rebase";
    case ops::OperationKind::CherryPick:
      return "cherry-pick";
    case ops::OperationKind::Revert:
      return "revert";
    case ops::OperationKind::Am:
      return "am";
  }
  return "merge";
}

Argv cherry_pick(const std::string& oid, std::size_t parent_count) { return pick_commit("cherry-pick", oid, parent_count); }

Argv revert(const std::string& oid, std::size_t parent_count) { return pick_commit("revert", oid, parent_count); }

Argv continue_operation(ops::OperationKind kind) { return operation_step(kind, "--continue"); }

Argv skip_operation(ops::OperationKind kind) { return operation_step(kind, "--skip"); }

Argv abort_operation(ops::OperationKind kind) { return operation_step(kind, "--abort"); }

}  // namespace ulvo_tree::operation_commands
