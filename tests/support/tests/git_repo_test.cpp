/*
 * Checks the repository helpers by asking git what they produced, and the fake git by running it
 * as a program.
 */
#include "tests/support/git_repo.h"

#include <gtest/gtest.h>

namespace ulvo_test {
namespace {

TEST(TestRepo, CommitsBranchesAndMerges) {
  TestRepo repo;
  repo.commit_file("a.txt", "one\n", "first");
  repo.branch("topic");
  repo.checkout("topic");
  repo.commit_file("b.txt", "two\n", "second");
  repo.checkout("main");
  repo.commit_file("c.txt", "three\n", "third");
  ASSERT_TRUE(repo.merge("topic"));
  // Both branches gained a commit after they split, so the merge cannot fast-forward: first,
  // second, third and the merge itself make 4.
  EXPECT_EQ(repo.git_line({"rev-list", "--count", "HEAD"}), "4");
  // Two hashes of 40 digits and the space between them.
  EXPECT_EQ(repo.git_line({"log", "-1", "--format=%P"}).size(), 81u);  // two parents
}

TEST(TestRepo, GeneratedHistoryHasTheCommitsAndMergesAskedFor) {
  TestRepo repo;
  generate_history(repo, HistoryOptions{.commits = 2000, .merge_every = 10, .files = 50, .branches = 3, .tags = 5});
  EXPECT_EQ(repo.git_line({"rev-list", "--count", "--all"}), "2000");
  int merges = std::stoi(repo.git_line({"rev-list", "--count", "--merges", "main"}));
  // 2000 / 10 is 200; the bound leaves room below that.
  EXPECT_GT(merges, 150);
  // Five lines of "x" joined by four line feeds are 9 characters.
  EXPECT_EQ(repo.git_line({"for-each-ref", "--count=100", "--format=x", "refs/tags"}).size(), 9u);
  EXPECT_EQ(repo.git_line({"status", "--porcelain"}), "");
}

TEST(FakeGit, RunsTheScriptItIsGiven) {
  TempDir dir;
  write_fake_git(dir / "git", "echo \"fake $1\"; exit 3");
  ProcessResult result = run_process({(dir / "git").string(), "--version"});
  EXPECT_EQ(result.exit_code, 3);
  EXPECT_EQ(result.out, "fake --version\n");
}

}  // namespace
}  // namespace ulvo_test
