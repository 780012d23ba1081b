#include "apps/ulvo-tree/src/git/ref_commands.h"

#include <gtest/gtest.h>

#include "apps/ulvo-tree/src/git/tests/hostile_names.h"

namespace ulvo_tree::ref_commands {
namespace {

using hostile_names::expect_rows;
using hostile_names::kNames;

TEST(RefCommandArgv, EveryCommandTakesItsNamesAsNames) {
  for (const std::string& name : kNames) {
    const std::string other = name + "2";
    expect_rows(name, {
        {"new branch", new_branch(name, std::nullopt, false), {"branch", "--end-of-options", name}},
        {"new branch at", new_branch(name, other, false), {"branch", "--end-of-options", name, other}},
        {"new branch, switched to", new_branch(name, std::nullopt, true), {"switch", "-c", name}, "-c"},
        {"new branch at, switched to", new_branch(other, name, true),
         {"switch", "-c", other, "--end-of-options", name}, "-c"},
        {"tag", new_tag(name, "", std::nullopt), {"tag", "--end-of-options", name}},
        {"tag at", new_tag(name, "", other), {"tag", "--end-of-options", name, other}},
        {"annotated tag", new_tag(other, name, std::nullopt), {"tag", "-a", "-m", name, "--end-of-options", other},
         "-m"},
        {"annotated tag at", new_tag(name, "why", other),
         {"tag", "-a", "-m", "why", "--end-of-options", name, other}},
        {"rename", rename_branch(name, other), {"branch", "-m", "--end-of-options", name, other}},
        {"switch", switch_branch(name), {"switch", "--end-of-options", name}},
        {"switch to a remote branch", switch_remote_branch(name), {"switch", "--track", "refs/remotes/" + name}},
        {"merge", merge(name), {"merge", "--end-of-options", name}},
        {"rebase", rebase(name), {"rebase", "--end-of-options", name}},
        {"delete branch", delete_branch(name, false), {"branch", "-d", "--end-of-options", name}},
        {"force delete branch", delete_branch(name, true), {"branch", "-D", "--end-of-options", name}},
        {"delete tag", delete_tag(name), {"tag", "-d", "--end-of-options", name}},
        {"set upstream of", set_upstream(name, "origin/main"),
         {"branch", "--set-upstream-to=refs/remotes/origin/main", "--", name}},
        {"set upstream to", set_upstream("main", name),
         {"branch", "--set-upstream-to=refs/remotes/" + name, "--", "main"}},
        {"unset upstream", unset_upstream(name), {"branch", "--unset-upstream", "--", name}},
    });
  }
}

}  // namespace
}  // namespace ulvo_tree::ref_commands
