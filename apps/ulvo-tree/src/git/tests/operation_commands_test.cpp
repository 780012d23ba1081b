#include "apps/ulvo-tree/src/git/operation_commands.h"

#include <gtest/gtest.h>

namespace ulvo_tree::operation_commands {
namespace {

using ops::OperationKind;

TEST(OperationCommandArgv, EveryKindAndStep) {
  struct Case {
    std::string command;
    Argv argv;
    Argv expected;
  };
  const Case cases[] = {
      {"cherry-pick", cherry_pick("abc123", 1), {"cherry-pick", "abc123"}},
      {"cherry-pick a merge", cherry_pick("abc123", 2), {"cherry-pick", "-m", "1", "abc123"}},
      {"revert", revert("abc123", 1), {"revert", "abc123"}},
      {"revert a merge", revert("abc123", 3), {"revert", "-m", "1", "abc123"}},
      {"revert a root", revert("abc123", 0), {"revert", "abc123"}},
      {"continue a merge", continue_operation(OperationKind::Merge), {"merge", "--continue"}},
      {"continue a rebase", continue_operation(OperationKind::Rebase), {"rebase", "--continue"}},
      {"continue a cherry-pick", continue_operation(OperationKind::CherryPick), {"cherry-pick", "--continue"}},
      {"continue a revert", continue_operation(OperationKind::Revert), {"revert", "--continue"}},
      {"continue a patch series", continue_operation(OperationKind::Am), {"am", "--continue"}},
      {"skip", skip_operation(OperationKind::Rebase), {"rebase", "--skip"}},
      {"skip a patch", skip_operation(OperationKind::Am), {"am", "--skip"}},
      {"abort", abort_operation(OperationKind::CherryPick), {"cherry-pick", "--abort"}},
      {"abort a merge", abort_operation(OperationKind::Merge), {"merge", "--abort"}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.argv, c.expected) << c.command;
}

}  // namespace
}  // namespace ulvo_tree::operation_commands
