#pragma once
// A bare remote in a temporary folder and a work repository whose main branch was pushed there
// and tracks it, for the tests that fetch, pull, push or clone.
//
//   Tracked remote;
//   ws.open({remote.work.dir().string()});
//   EXPECT_EQ(remote.remote_main(), remote.work.head());

#include <memory>
#include <string>

#include "tests/support/git_repo.h"
#include "tests/support/temp_dir.h"

namespace ulvo_tree::tree {

struct Tracked {
  ulvo_test::TestRepo bare{ulvo_test::RepoOptions{.bare = true}};
  ulvo_test::TestRepo work;
  ulvo_test::TempDir others;

  Tracked() {
    work.commit_file("f.txt", "base\n", "base");
    work.git({"remote", "add", "origin", bare.dir().string()});
    work.git({"push", "-q", "-u", "origin", "main"});
  }
  // Someone else's clone of the remote.
  std::unique_ptr<ulvo_test::TestRepo> other() {
    ulvo_test::git_in(others.path(), {"clone", "-q", bare.dir().string(), "other"});
    return std::make_unique<ulvo_test::TestRepo>(others / "other", ulvo_test::RepoOptions{});
  }
  std::string remote_main() const { return bare.git_line({"rev-parse", "refs/heads/main"}); }
};

}  // namespace ulvo_tree::tree
