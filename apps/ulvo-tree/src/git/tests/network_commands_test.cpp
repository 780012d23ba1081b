#include "apps/ulvo-tree/src/git/network_commands.h"

#include <gtest/gtest.h>

#include "apps/ulvo-tree/src/git/tests/hostile_names.h"

namespace ulvo_tree::network_commands {
namespace {

using hostile_names::expect_rows;
using hostile_names::kNames;
using hostile_names::never_an_option;

TEST(NetworkCommandArgv, RemotesUrlsAndPathsAreNames) {
  EXPECT_EQ(pull(), (Argv{"pull", "--progress", "--no-all"}));
  EXPECT_EQ(push(), (Argv{"push", "--progress"}));
  for (const std::string& name : kNames) {
    const std::string url = "https://host.example/" + name;
    const std::string ref = "refs/heads/" + name;
    expect_rows(name, {
        {"fetch", fetch_remote(name), {"fetch", "--progress", "--", name}},
        {"push to", push_set_upstream(name, "main"),
         {"push", "--progress", "--set-upstream", "--", name, "refs/heads/main:refs/heads/main"}},
        {"push a branch", push_set_upstream("origin", name),
         {"push", "--progress", "--set-upstream", "--", "origin", ref + ":" + ref}},
        {"update submodule", update_submodule(name), {"submodule", "update", "--init", "--progress", "--", name}},
        {"add remote", add_remote(name, url), {"remote", "add", "--", name, url}},
        {"add remote at", add_remote("origin", name), {"remote", "add", "--", "origin", name}},
        {"remove remote", remove_remote(name), {"remote", "remove", "--", name}},
    });
  }
}

TEST(NetworkCommandArgv, AnEditedRemoteIsRenamedBeforeItsUrlChanges) {
  struct Case {
    std::string command;
    std::vector<Argv> jobs;
    std::vector<Argv> expected;
  };
  for (const std::string& name : kNames) {
    const Case cases[] = {
        {"unchanged", edit_remote(name, "u", name, "u"), {}},
        {"renamed", edit_remote("old", "u", name, "u"), {{"remote", "rename", "--", "old", name}}},
        {"renamed from", edit_remote(name, "u", "new", "u"), {{"remote", "rename", "--", name, "new"}}},
        {"moved", edit_remote("origin", "u", "origin", name), {{"remote", "set-url", "--", "origin", name}}},
        {"renamed and moved", edit_remote("old", "u", name, "v"),
         {{"remote", "rename", "--", "old", name}, {"remote", "set-url", "--", name, "v"}}},
    };
    for (const Case& c : cases) {
      EXPECT_EQ(c.jobs, c.expected) << c.command << ": " << name;
      for (const Argv& argv : c.jobs) EXPECT_TRUE(never_an_option(argv, name)) << c.command;
    }
  }
}

}  // namespace
}  // namespace ulvo_tree::network_commands
