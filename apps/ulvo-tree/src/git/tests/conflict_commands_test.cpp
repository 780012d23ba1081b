/*
 * Checks that the conflict commands pass the path whole, as the one argument after "--", so that a
 * name starting with a dash is not read as an option.
 */
#include "apps/ulvo-tree/src/git/conflict_commands.h"

#include <gtest/gtest.h>

#include "apps/ulvo-tree/src/git/tests/hostile_names.h"

namespace ulvo_tree::conflict_commands {
namespace {

using hostile_names::expect_rows;
using hostile_names::kNames;

TEST(ConflictCommandArgv, ThePathIsAName) {
  for (const std::string& path : kNames) {
    expect_rows(path, {
        {"ours", check_out_side(true, path), {"checkout", "--ours", "--", path}},
        {"theirs", check_out_side(false, path), {"checkout", "--theirs", "--", path}},
        {"resolved", mark_resolved(path), {"add", "--", path}},
        {"deleted", resolve_as_deleted(path), {"rm", "--", path}},
    });
  }
}

}  // namespace
}  // namespace ulvo_tree::conflict_commands
