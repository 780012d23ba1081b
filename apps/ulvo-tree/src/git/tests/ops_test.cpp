#include "apps/ulvo-tree/src/git/ops.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "tests/support/git_repo.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

namespace ulvo_tree::ops {
namespace {

using ulvo_base::ErrorKind;

// A repository whose main and side branches change one file in two ways. The runners inherit
// this process's environment, so the test git's isolated settings are put there for the test.
class Operations : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const auto& [name, value] : ulvo_test::git_options(repo_.dir()).env) setenv(name.c_str(), value.c_str(), 1);
    repo_.commit_file("a.txt", "base\n", "base");
    repo_.branch("side");
    main_tip_ = repo_.commit_file("a.txt", "main\n", "on main");
    repo_.checkout("side");
    side_tip_ = repo_.commit_file("a.txt", "side\n", "on side");
    repo_.checkout("main");
  }
  void TearDown() override {
    for (const auto& [name, value] : ulvo_test::git_options(repo_.dir()).env) unsetenv(name.c_str());
  }

  std::string describe(const std::string& revision) const {
    return repo_.git_line({"log", "-1", "--format=%h %s", revision});
  }
  ulvo_base::Result<std::optional<OperationState>> read() const {
    return read_operation(program_, repo_.dir(), repo_.dir() / ".git");
  }

  ulvo_test::TestRepo repo_;
  git::GitProgram program_{ulvo_test::test_git()};
  std::string main_tip_;
  std::string side_tip_;
};

TEST_F(Operations, NothingInProgress) {
  auto state = read();
  ASSERT_TRUE(state.ok()) << state.error().text();
  EXPECT_FALSE(state->has_value());
}

TEST_F(Operations, AStoppedMergeCherryPickAndRevert) {
  struct Case {
    std::vector<std::string> command;
    OperationKind kind;
    std::string message;
  } cases[] = {
      {{"merge", "side"}, OperationKind::Merge, "Merge branch 'side'\n"},
      {{"cherry-pick", "side"}, OperationKind::CherryPick, "on side\n"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(repo_.git_result(c.command).exit_code == 0);
    auto state = read();
    ASSERT_TRUE(state.ok() && state->has_value()) << (state.ok() ? "none" : state.error().text());
    // git's own message, without the comment lines that list the conflicts
    EXPECT_EQ(**state, (OperationState{"main", describe(side_tip_), c.kind, c.message}));
    repo_.git({"reset", "--hard", "-q"});
    std::filesystem::remove(repo_ / ".git/MERGE_HEAD");
    std::filesystem::remove(repo_ / ".git/CHERRY_PICK_HEAD");
  }
  repo_.commit_file("a.txt", "later\n", "later");
  EXPECT_FALSE(repo_.git_result({"revert", "--no-edit", main_tip_}).exit_code == 0);
  auto state = read();
  ASSERT_TRUE(state.ok() && state->has_value());
  EXPECT_EQ(**state, (OperationState{"main", describe(main_tip_), OperationKind::Revert,
                                     "Revert \"on main\"\n\nThis reverts commit " + main_tip_ + ".\n"}));
}

TEST_F(Operations, AMergeOnADetachedHeadDescribesHeadsCommit) {
  repo_.git({"checkout", "-q", "--detach", "main"});
  EXPECT_NE(repo_.git_result({"merge", "side"}).exit_code, 0);
  auto state = read();
  ASSERT_TRUE(state.ok() && state->has_value());
  EXPECT_EQ((*state)->current, describe(main_tip_));
  EXPECT_EQ((*state)->kind, OperationKind::Merge);
}

TEST_F(Operations, ARebaseStoppedAtAConflictOrAnEditStep) {
  repo_.checkout("side");
  EXPECT_NE(repo_.git_result({"rebase", "main"}).exit_code, 0);
  auto state = read();
  ASSERT_TRUE(state.ok() && state->has_value()) << (state.ok() ? "none" : state.error().text());
  EXPECT_EQ(**state, (OperationState{describe(main_tip_), describe(side_tip_), OperationKind::Rebase, "on side\n"}));
  repo_.git({"rebase", "--abort"});

  std::string edited = repo_.commit_file("b.txt", "b\n", "second on side");
  setenv("GIT_SEQUENCE_EDITOR", "sed -i 1s/^pick/edit/", 1);
  auto stopped = repo_.git_result({"rebase", "-i", "HEAD~1"});
  unsetenv("GIT_SEQUENCE_EDITOR");
  ASSERT_EQ(stopped.exit_code, 0) << stopped.err;
  state = read();
  ASSERT_TRUE(state.ok() && state->has_value()) << (state.ok() ? "none" : state.error().text());
  EXPECT_EQ((*state)->kind, OperationKind::Rebase);
  EXPECT_EQ((*state)->current, describe(side_tip_));
  EXPECT_EQ((*state)->incoming, describe(edited));
  // A git that leaves no REBASE_HEAD at an edit step: nothing is being brought in.
  std::filesystem::remove(repo_ / ".git/REBASE_HEAD");
  state = read();
  ASSERT_TRUE(state.ok() && state->has_value());
  EXPECT_EQ((*state)->incoming, "");
}

TEST_F(Operations, APatchSeriesWinsOverOtherMarkers) {
  std::filesystem::create_directories(repo_ / ".git/rebase-apply");
  ulvo_test::write_file(repo_ / ".git/rebase-apply/applying", "");
  ulvo_test::write_file(repo_ / ".git/rebase-apply/next", "2\n");
  ulvo_test::write_file(repo_ / ".git/rebase-apply/last", " 5\n");
  ulvo_test::write_file(repo_ / ".git/MERGE_HEAD", side_tip_ + "\n");
  auto state = read();
  ASSERT_TRUE(state.ok() && state->has_value()) << (state.ok() ? "none" : state.error().text());
  EXPECT_EQ(**state, (OperationState{"main", "2/5", OperationKind::Am}));

  std::filesystem::remove(repo_ / ".git/rebase-apply/last");
  state = read();
  ASSERT_FALSE(state.ok());
  EXPECT_EQ(state.error().kind(), ErrorKind::NotFound);
  ulvo_test::write_file(repo_ / ".git/rebase-apply/last", "\xff\n");
  state = read();
  ASSERT_FALSE(state.ok());
  EXPECT_EQ(state.error().kind(), ErrorKind::InvalidData);
}

// A FIFO with no writer, or a device, where a marker file should be would hold an ordinary read
// for ever: it is refused and named.
TEST_F(Operations, AMarkerThatIsNoRegularFileIsRefusedNotWaitedOn) {
  std::filesystem::create_directories(repo_ / ".git/rebase-apply");
  ulvo_test::write_file(repo_ / ".git/rebase-apply/applying", "");
  ulvo_test::write_file(repo_ / ".git/rebase-apply/last", "5\n");
  const std::filesystem::path next = repo_ / ".git/rebase-apply/next";
  ASSERT_EQ(::mkfifo(next.c_str(), 0600), 0);
  auto state = read();
  ASSERT_FALSE(state.ok());
  EXPECT_EQ(state.error().kind(), ErrorKind::InvalidInput);
  EXPECT_EQ(state.error().text(), next.string() + " is not a regular file");

  std::filesystem::remove(next);
  std::filesystem::create_symlink("/dev/zero", next);
  state = read();
  ASSERT_FALSE(state.ok());
  EXPECT_EQ(state.error().text(), next.string() + " is not a regular file");
}

TEST_F(Operations, FailedWithConflictsAsksGitOnlyAfterAConflictLine) {
  const std::string conflict = "git merge (exit status: 1):\nAuto-merging a.txt\nCONFLICT (modify/delete): a.txt deleted in theirs";
  EXPECT_FALSE(failed_with_conflicts(program_, repo_.dir(), {"merge", "side"}, conflict));  // nothing unmerged
  EXPECT_NE(repo_.git_result({"merge", "side"}).exit_code, 0);
  EXPECT_TRUE(failed_with_conflicts(program_, repo_.dir(), {"merge", "side"}, conflict));
  EXPECT_TRUE(failed_with_conflicts(program_, repo_.dir(), {"cherry-pick", "x"}, conflict));
  EXPECT_FALSE(failed_with_conflicts(program_, repo_.dir(), {"push"}, conflict));
  EXPECT_FALSE(failed_with_conflicts(program_, repo_.dir(), {}, conflict));
  EXPECT_FALSE(failed_with_conflicts(program_, repo_.dir(), {"merge"}, "git merge (exit status: 1):\nAuto-merging a.txt"));

  ulvo_test::LogCapture log;
  EXPECT_FALSE(failed_with_conflicts(program_, repo_ / "gone", {"merge"}, conflict));
  auto messages = log.messages("ulvo_tree::ops");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(messages[0].starts_with("tree: unmerged entries unread: ")) << messages[0];
}

}  // namespace
}  // namespace ulvo_tree::ops
