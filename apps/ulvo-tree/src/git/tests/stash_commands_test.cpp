/*
 * Pins the argument lists push_stash builds. An empty message leaves out -m, any other follows -m
 * as one argument however it is spelled, and taking untracked files along puts
 * --no-literal-pathspecs before the subcommand, where git expects its global options.
 */
#include "apps/ulvo-tree/src/git/stash_commands.h"

#include <gtest/gtest.h>

#include "apps/ulvo-tree/src/git/tests/hostile_names.h"

namespace ulvo_tree::stash_commands {
namespace {

using hostile_names::expect_rows;
using hostile_names::kNames;

TEST(StashCommandArgv, TheMessageIsTheValueOfItsOption) {
  EXPECT_EQ(push_stash("", false), (Argv{"stash", "push"}));
  EXPECT_EQ(push_stash("", true), (Argv{"--no-literal-pathspecs", "stash", "push", "--include-untracked"}));
  for (const std::string& message : kNames) {
    expect_rows(message, {
        {"push", push_stash(message, false), {"stash", "push", "-m", message}, "-m"},
        {"push with untracked files", push_stash(message, true),
         {"--no-literal-pathspecs", "stash", "push", "--include-untracked", "-m", message}, "-m"},
    });
  }
}

}  // namespace
}  // namespace ulvo_tree::stash_commands
