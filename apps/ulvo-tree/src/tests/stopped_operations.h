#pragma once
// Repositories left in the middle of an operation by git itself, for the commands that continue,
// skip or abort one.

#include <gtest/gtest.h>

#include <string>

#include "tests/support/git_repo.h"

namespace ulvo_tree::tree {

// On main with a.txt: a patch that changes a.txt is applied with `git am` over a main that
// changed it otherwise, and stops on the conflict. Returns the commit HEAD stays at.
inline std::string stop_a_patch_application(const ulvo_test::TestRepo& repo) {
  repo.commit_file("a.txt", "one\n", "base");
  repo.git({"checkout", "-q", "-b", "patch"});
  repo.commit_file("a.txt", "two\n", "change it");
  const std::string patch = repo.git({"format-patch", "-1", "--stdout"});
  repo.checkout("main");
  const std::string head = repo.commit_file("a.txt", "three\n", "change it otherwise");
  repo.write("p.mbox", patch);
  EXPECT_NE(repo.git_result({"am", "p.mbox"}).exit_code, 0);
  repo.remove("p.mbox");
  return head;
}

// What a merge that stops on a conflict is made of: `file` holds `base`, then main changes it to
// `ours` and `branch` to `theirs`.
struct ConflictingChanges {
  std::string file = "f.txt";
  std::string base = "base\n";
  std::string ours = "ours\n";
  std::string theirs = "theirs\n";
  std::string branch = "topic";
};

// Commits the changes on main and on the branch and goes back to main, for a test that runs the
// merge itself.
inline void commit_conflicting_changes(const ulvo_test::TestRepo& repo, const ConflictingChanges& changes = {}) {
  repo.commit_file(changes.file, changes.base, "base");
  repo.branch(changes.branch);
  repo.commit_file(changes.file, changes.ours, "ours");
  repo.checkout(changes.branch);
  repo.commit_file(changes.file, changes.theirs, "theirs");
  repo.checkout("main");
}

// The branch is merged into main and stops on the conflict.
inline void stop_a_merge(const ulvo_test::TestRepo& repo, const ConflictingChanges& changes = {}) {
  commit_conflicting_changes(repo, changes);
  EXPECT_FALSE(repo.merge(changes.branch));
}

// topic and main change a.txt each their way; rebasing topic onto main stops on the conflict.
inline void stop_a_rebase(const ulvo_test::TestRepo& repo) {
  repo.commit_file("a.txt", "a\n", "base");
  repo.git({"checkout", "-q", "-b", "topic"});
  repo.commit_file("a.txt", "topic\n", "on topic");
  repo.checkout("main");
  repo.commit_file("a.txt", "main\n", "on main");
  repo.checkout("topic");
  EXPECT_NE(repo.git_result({"rebase", "main"}).exit_code, 0);
}

}  // namespace ulvo_tree::tree
