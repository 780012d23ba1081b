// The branch, tag, stash, worktree and operation commands through the workspace, over real
// repositories: the git runs they queue (read from the git wrapper's log), what git made of them,
// the confirmations they ask first, and the ref listing with its overtaken reads.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "apps/ulvo-tree/src/dialogs/ask_slot.h"
#include "apps/ulvo-tree/src/dialogs/ref_commands.h"
#include "apps/ulvo-tree/src/tests/stopped_operations.h"
#include "apps/ulvo-tree/src/tests/workspace_window.h"
#include "apps/ulvo-tree/src/workspace/job_records.h"
#include "apps/ulvo-tree/src/workspace/opening.h"
#include "apps/ulvo-tree/src/workspace/places/places_records.h"
#include "apps/ulvo-tree/src/workspace/places/places_state.h"
#include "apps/ulvo-tree/src/workspace/queue.h"
#include "apps/ulvo-tree/src/workspace/refresh.h"
#include "apps/ulvo-tree/src/workspace/refs/refs_records.h"
#include "apps/ulvo-tree/src/workspace/refs/refs_state.h"
#include "tests/support/git_repo.h"
#include "tests/support/log_capture.h"

namespace ulvo_tree::tree {
namespace {

using ::testing::ElementsAre;
using ulvo_test::TestRepo;

// The argument list of a queued plain git job.
std::vector<std::string> args_of(const job::Job& job) {
  // A job of another kind, such as a stash job, gives one placeholder word, so a comparison on it
  // fails with readable text instead of reading through null.
  const auto* args = std::get_if<job::GitJob>(&job);
  return args ? args->args : std::vector<std::string>{"(no argument list)"};
}

// Null when no dialog is open or when the open one is of another kind, such as a failure. The
// pointer reaches into the tree's own ask, so it is good only until that ask is reset or replaced.
const asks::Confirm* confirm_dialog(Workspace& ws) {
  return ws.tree().ask ? std::get_if<asks::Confirm>(&*ws.tree().ask) : nullptr;
}

// What the confirmation's Go does: the held job goes to the dialog's repository.
void press_go(Workspace& ws) {
  // ASSERT in a void helper leaves just the helper: the test that called it goes on, with its
  // failure recorded and nothing queued.
  const asks::Confirm* confirm = confirm_dialog(ws);
  ASSERT_TRUE(confirm);
  // Copied because the reset below destroys the confirmation the pointer refers to, while its
  // repository, job and follow-up are still needed for the queue.
  const asks::Confirm held = *confirm;
  ws.act([&](Ruvo& state, TreeContext& cx) {
    // The question is cleared before the job is queued, so a failure dialog that the job raises is
    // still there for the test to read.
    state.ask.reset();
    work::enqueue_job(state, held.repo, held.job, cx, held.after);
  });
}

// Short names in the order the listing stored them. Any state other than a loaded list gives the
// text "(not loaded)", which keeps an unread listing apart from an empty one.
std::vector<std::string> ref_names(const OpenRepo& repo) {
  const auto* list = std::get_if<std::vector<hist::RefEntry>>(&repo.refs_state->refs);
  if (!list) return {"(not loaded)"};
  std::vector<std::string> out;
  for (const auto& ref : *list) out.push_back(ref.short_name);
  return out;
}

// main with two commits, a branch topic, a tag v1 and a merge commit on the branch side.
class RefCommands : public ::testing::Test {
 protected:
  // After this topic and v1 stand at base, main is one commit past it, other holds "on other", and
  // side holds "on side" plus the merge. The merge's first parent is "on side" and its second "on
  // other". HEAD ends on main, which has neither s.txt nor o.txt.
  void SetUp() override {
    base = repo.commit_file("a.txt", "a\n", "base");
    repo.branch("topic");
    repo.git({"tag", "v1"});
    repo.git({"checkout", "-q", "-b", "side"});
    repo.commit_file("s.txt", "s\n", "on side");
    repo.git({"checkout", "-q", "-b", "other", base});
    repo.commit_file("o.txt", "o\n", "on other");
    repo.checkout("side");
    repo.merge("other", "merge other");
    merge_commit = repo.head();
    repo.checkout("main");
    repo.commit_file("m.txt", "m\n", "on main");
    ws.open({repo.dir().string()});
    // Opening reads the repository through git as well; dropping those runs leaves the log with
    // what the commands under test cause.
    ws.forget_runs();
  }
  template <class F>
  void act(F fn) {
    ws.act([&](Ruvo& state, TreeContext& cx) { fn(state, cx); });
  }

  Workspace ws;
  TestRepo repo;
  std::string base, merge_commit;
};

// The cases share one repository and build on each other: the first leaves HEAD on topic, which is
// why the second can merge main into the current branch.
TEST_F(RefCommands, PlainCommandsQueueTheirArgumentsAtOnce) {
  struct Case {
    std::string what;
    std::function<void(Ruvo&, TreeContext&)> run;
    std::string prefix, queued;
  };
  // The number passed with a commit is its parent count. With 0 or 1 the commit is named alone;
  // with 2 the queued command gains "-m 1", since git will not pick or revert a merge without
  // being told which parent to compare with. The "--end-of-options" and "--" words keep a name
  // that starts with a dash from being read as an option.
  const std::vector<Case> cases{
      {"switch to a local branch", [](Ruvo& t, TreeContext& cx) { moves::switch_branch(t, "topic", false, cx); }, "switch",
       "switch --end-of-options topic"},
      {"merge into the current", [](Ruvo& t, TreeContext& cx) { moves::merge_ref(t, "main", cx); }, "merge",
       "merge --end-of-options main"},
      {"unset the upstream", [](Ruvo& t, TreeContext& cx) { moves::unset_upstream(t, "topic", cx); }, "branch",
       "branch --unset-upstream -- topic"},
      {"prune worktrees", [](Ruvo& t, TreeContext& cx) { moves::prune_worktrees(t, cx); }, "worktree", "worktree prune"},
      {"cherry-pick a root commit", [this](Ruvo& t, TreeContext& cx) { moves::cherry_pick_commit(t, base, 0, cx); },
       "cherry-pick", "cherry-pick " + base},
      {"revert a one-parent commit", [this](Ruvo& t, TreeContext& cx) { moves::revert_commit(t, base, 1, cx); }, "revert",
       "revert " + base},
      {"revert a merge", [this](Ruvo& t, TreeContext& cx) { moves::revert_commit(t, merge_commit, 2, cx); }, "revert",
       "revert -m 1 " + merge_commit},
      {"a command as given", [](Ruvo& t, TreeContext& cx) { moves::run_ref_command(t, {"tag", "given"}, cx); }, "tag",
       "tag given"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ws.act(c.run);
    // Checks for a confirmation and not for any dialog, because a command may fail in git and say
    // so: topic, for one, has no upstream to unset.
    EXPECT_FALSE(confirm_dialog(ws)) << "no question asked";
    // Relies on a read of the log not giving back runs that an earlier read returned: both revert
    // cases use the same prefix, and each expects exactly its own line.
    EXPECT_THAT(ws.runs(c.prefix), ElementsAre(c.queued));
    // Clears whatever a failed run left open, so the next case starts without a dialog.
    act([](Ruvo& state, TreeContext&) { state.ask.reset(); });
  }
  // A tag given no target lands on HEAD. HEAD has been on topic since the first case, so the two
  // names must agree whatever the commands in between committed.
  EXPECT_EQ(repo.git_line({"rev-parse", "given"}), repo.git_line({"rev-parse", "topic"}));
}

TEST_F(RefCommands, CherryPickOfAMergeTakesItAgainstItsFirstParent) {
  // Against its first parent, "on side", the merge adds just o.txt. That is the file main gains
  // here, while s.txt from the first parent's side is not part of the pick.
  act([this](Ruvo& state, TreeContext& cx) { moves::cherry_pick_commit(state, merge_commit, 2, cx); });
  EXPECT_THAT(ws.runs("cherry-pick"), ElementsAre("cherry-pick -m 1 " + merge_commit));
  EXPECT_FALSE(ws.tree().ask) << "the pick went in";
  EXPECT_EQ(repo.read("o.txt"), "o\n");
  EXPECT_EQ(repo.git_line({"log", "-1", "--format=%s"}), "merge other");
}

TEST_F(RefCommands, ARefCommandLogsItsFirstWordOnly) {
  ulvo_test::LogCapture log;
  act([](Ruvo& state, TreeContext& cx) { moves::run_ref_command(state, {"merge", "topic"}, cx); });
  // An empty command must not trip the logging of its first word: the line then ends after "git"
  // and its space.
  act([](Ruvo& state, TreeContext& cx) { moves::run_ref_command(state, {}, cx); });
  EXPECT_THAT(log.messages(std::string(kMovesLogTarget)), ElementsAre("tree: git merge", "tree: git "));
}

// The queued arguments are compared on the held job, before Go; after Go the test counts the runs
// and then looks at what is left in the repository.
TEST_F(RefCommands, DestructiveCommandsAskFirstAndGoQueuesTheHeldCommand) {
  struct Case {
    std::string what;
    std::function<void(Ruvo&, TreeContext&)> run;
    std::string title, message, go;
    std::vector<std::string> argv;
  };
  // The expected commit list is read from git while this table is built, before any case changes a
  // ref. Side's two are "on side" and the merge; "on other" is not counted because other still
  // holds it, nor is base, which main holds. The plain delete of topic succeeds because main
  // contains its only commit.
  const std::vector<Case> cases{
      {"rebase", [](Ruvo& t, TreeContext& cx) { moves::confirm_rebase(t, "refs/heads/topic", "topic", cx); },
       "Rebase onto topic?",
       "The current branch's commits are rewritten on top of topic. Others who have them will see new commits.",
       "Rebase", {"rebase", "--end-of-options", "refs/heads/topic"}},
      {"delete a branch", [](Ruvo& t, TreeContext& cx) { moves::delete_branch(t, "topic", false, cx); },
       "Delete branch topic?", "Git refuses if topic has commits no other branch holds.", "Delete",
       {"branch", "-d", "--end-of-options", "topic"}},
      {"force delete a branch", [](Ruvo& t, TreeContext& cx) { moves::delete_branch(t, "side", true, cx); },
       "Force delete branch side?",
       "side goes even if its commits are held nowhere else; they may be lost.\n\nThese 2 commits are on no other "
       "branch, tag or remote branch:\n" +
           repo.git_line({"log", "--format=%h %s", "side", "--not", "main", "other"}),
       "Force Delete", {"branch", "-D", "--end-of-options", "side"}},
      {"delete a tag", [](Ruvo& t, TreeContext& cx) { moves::confirm_delete_tag(t, "v1", cx); }, "Delete tag v1?",
       "The tag goes from this repository; copies already pushed stay.", "Delete", {"tag", "-d", "--end-of-options", "v1"}},
      {"remove a remote", [](Ruvo& t, TreeContext& cx) { moves::confirm_remove_remote(t, "origin", cx); },
       "Remove the remote origin?", "Its remote branches go too. The remote itself is not touched.", "Remove",
       {"remote", "remove", "--", "origin"}},
  };
  // The address need not exist: removing a remote edits the local configuration and refs without
  // contacting anything.
  repo.git({"remote", "add", "origin", "/nowhere"});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ws.act(c.run);
    const asks::Confirm* confirm = confirm_dialog(ws);
    ASSERT_TRUE(confirm);
    EXPECT_EQ(confirm->title, c.title);
    EXPECT_EQ(confirm->message, c.message);
    EXPECT_EQ(confirm->go, c.go);
    EXPECT_EQ(confirm->repo, 1u);
    EXPECT_TRUE(std::holds_alternative<job::GitJob>(confirm->job));
    EXPECT_EQ(args_of(confirm->job), c.argv);
    // The prefix is the command's first word, so for the forced delete this also shows that the
    // commits it lists were not looked up with a "branch" command.
    EXPECT_TRUE(ws.runs(c.argv.front()).empty()) << "nothing runs before Go";
    press_go(ws);
    EXPECT_EQ(ws.runs(c.argv.front()).size(), 1u);
  }
  // With --verify and -q, rev-parse exits non-zero and silently for a ref that does not resolve,
  // which here means the delete took effect.
  EXPECT_FALSE(repo.git_result({"rev-parse", "--verify", "-q", "refs/heads/topic"}).exit_code == 0);
  EXPECT_FALSE(repo.git_result({"rev-parse", "--verify", "-q", "refs/heads/side"}).exit_code == 0);
  EXPECT_FALSE(repo.git_result({"rev-parse", "--verify", "-q", "refs/tags/v1"}).exit_code == 0);
  EXPECT_EQ(repo.git_line({"remote"}), "");
}

// The forced delete shows what it drops and deletes only the branch it showed: one that moved
// while the dialog stood stays, with a failure that says so.
TEST_F(RefCommands, AForcedDeleteListsWhatItDropsAndRefusesABranchThatMoved) {
  // Other's own commit is the second parent of the merge on side, and base is on main, so dropping
  // other loses nothing and the message has no list.
  act([](Ruvo& state, TreeContext& cx) { moves::delete_branch(state, "other", true, cx); });
  const asks::Confirm* confirm = confirm_dialog(ws);
  ASSERT_TRUE(confirm);
  EXPECT_THAT(confirm->message, ::testing::EndsWith("\n\nEvery commit of it is held elsewhere too."))
      << "side's merge holds other's commit";
  // Closes the question without Go, so other stays and the second half starts with no dialog open.
  act([](Ruvo& state, TreeContext&) { state.ask.reset(); });

  act([](Ruvo& state, TreeContext& cx) { moves::delete_branch(state, "topic", true, cx); });
  ASSERT_TRUE(confirm_dialog(ws));
  // Moves topic from base to a new commit behind the open question, which was asked about base.
  repo.checkout("topic");
  const std::string moved = repo.commit_file("t.txt", "t\n", "on topic, after the question");
  // Git refuses to delete a checked-out branch. Going back to main rules that out as the cause,
  // leaving the move as the reason for the refusal.
  repo.checkout("main");
  press_go(ws);
  // Go cleared the confirmation, so an ask standing now was raised by the job itself.
  const auto* failed = ws.tree().ask ? std::get_if<asks::Failed>(&*ws.tree().ask) : nullptr;
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->message, "topic moved since it was shown; nothing was done");
  EXPECT_EQ(repo.git_line({"rev-parse", "refs/heads/topic"}), moved);
}

TEST_F(RefCommands, ADeleteIsLoggedWithItsForceFlag) {
  // The line is written when the question is asked: Go is not pressed in this test, and topic is
  // not deleted.
  ulvo_test::LogCapture log;
  act([](Ruvo& state, TreeContext& cx) { moves::delete_branch(state, "topic", true, cx); });
  EXPECT_THAT(log.messages(std::string(kMovesLogTarget)), ElementsAre("tree: delete of topic asked, force true"));
}

TEST_F(RefCommands, NothingIsQueuedOrAskedWithoutACurrentRepository) {
  // Repository 1 is the one the fixture opened, so closing it leaves the tree with no current
  // repository.
  act([](Ruvo& state, TreeContext& cx) { close_repo(state, 1, cx); });
  ws.forget_runs();
  // Covers each way a command can start: queued at once, behind a confirmation, continuing an
  // operation, and through the stash list. The names are valid ones from the fixture, so the lack
  // of a repository is what stops them.
  act([](Ruvo& state, TreeContext& cx) {
    moves::switch_branch(state, "topic", false, cx);
    moves::merge_ref(state, "topic", cx);
    moves::delete_branch(state, "topic", false, cx);
    moves::confirm_delete_tag(state, "v1", cx);
    moves::continue_operation(state, ops::OperationKind::Rebase, cx);
    moves::stash_action(state, 0, moves::StashVerb::Drop, cx);
  });
  EXPECT_FALSE(ws.tree().ask);
  // An empty prefix matches any run, so this rules out git reads as well as the commands
  // themselves.
  EXPECT_TRUE(ws.runs("").empty());
}

// The refs pane merges by full name; git's message and markers still name the branch as a user
// types it, and a tag (or a file) of that name is never merged in its place.
TEST(MergeInto, GitNamesTheMergedRefShortAndATagOfTheSameNameIsNotMerged) {
  struct Case {
    std::string what, full, tag, message, marker;
  };
  const Case cases[] = {
      {"a branch", "refs/heads/side", "", "Merge branch 'side'", ">>>>>>> side\n"},
      {"a remote-tracking branch", "refs/remotes/origin/main", "", "Merge remote-tracking branch 'origin/main'",
       ">>>>>>> origin/main\n"},
      // git would take the tag for the short name: the full name stays on the merge and its markers.
      {"a branch with a tag of its name", "refs/heads/side", "side", "Merge branch 'side'", ">>>>>>> refs/heads/side\n"},
  };
  // Main and side both rewrite the one line of f.txt, so the merge must stop on a conflict. That
  // is what leaves MERGE_HEAD, MERGE_MSG and the markers to be read.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestRepo repo;
    const std::string base = repo.commit_file("f.txt", "base\n", "base");
    repo.branch("side");
    repo.commit_file("f.txt", "main\n", "on main");
    repo.checkout("side");
    const std::string merged = repo.commit_file("f.txt", "side\n", "on side");
    repo.checkout("main");
    // Writes the remote-tracking ref by hand at side's commit; the merge needs the ref, not a
    // configured remote.
    repo.git({"update-ref", "refs/remotes/origin/main", merged});
    // The tag sits at base, which main already contains. Had git taken the tag for the branch, it
    // would have found nothing to merge and MERGE_HEAD would not exist.
    if (!c.tag.empty()) repo.git({"tag", c.tag, base});
    repo.write("side", "a file of the same name\n");
    Workspace ws;
    ws.open({repo.dir().string()});
    ws.act([&](Ruvo& state, TreeContext& cx) { moves::merge_ref(state, c.full, cx); });
    EXPECT_EQ(repo.git_line({"rev-parse", "MERGE_HEAD"}), merged);
    // One character more than the message is compared, so the subject line has to end right there
    // with nothing added after the name.
    EXPECT_EQ(repo.read(".git/MERGE_MSG").substr(0, c.message.size() + 1), c.message + "\n");
    // The conflict covers the whole one-line file, so the closing marker, with its label for the
    // merged side, is the last thing in it.
    EXPECT_THAT(repo.read("f.txt"), ::testing::EndsWith(c.marker));
  }
}

TEST(SwitchTo, ARemoteBranchMakesALocalBranchThatTracksIt) {
  TestRepo bare{ulvo_test::RepoOptions{.bare = true}};
  TestRepo work;
  work.commit_file("f.txt", "base\n", "base");
  work.git({"remote", "add", "origin", bare.dir().string()});
  // Feature is created on the remote alone; the switch therefore has to make the local branch, as
  // none of that name exists.
  work.git({"push", "-q", "origin", "main", "main:feature"});
  work.git({"fetch", "-q", "origin"});
  Workspace ws;
  ws.open({work.dir().string()});
  ws.forget_runs();
  // The true flag marks the name as a remote branch: "origin/feature" goes to git as its full ref
  // with --track, and git names the new local branch feature.
  ws.act([](Ruvo& state, TreeContext& cx) { moves::switch_branch(state, "origin/feature", true, cx); });
  EXPECT_THAT(ws.runs("switch"), ElementsAre("switch --track refs/remotes/origin/feature"));
  EXPECT_FALSE(ws.tree().ask);
  EXPECT_EQ(work.git_line({"symbolic-ref", "--short", "HEAD"}), "feature");
  EXPECT_EQ(work.git_line({"rev-parse", "--abbrev-ref", "feature@{upstream}"}), "origin/feature");
}

TEST(Upstream, APickedRemoteBranchBecomesTheUpstreamOfTheChoosersRepository) {
  TestRepo bare{ulvo_test::RepoOptions{.bare = true}};
  TestRepo work, other;
  work.commit_file("f.txt", "base\n", "base");
  other.commit_file("g.txt", "g\n", "other");
  work.git({"remote", "add", "origin", bare.dir().string()});
  work.git({"push", "-q", "origin", "main:feature"});
  work.git({"fetch", "-q", "origin"});
  Workspace ws;
  // Ids follow the order of opening: work is 1 and other is 2, and the last one opened becomes
  // current. The chooser below belongs to 1 while 2 is current.
  ws.open({work.dir().string(), other.dir().string()});
  ws.act([](Ruvo& state, TreeContext& cx) {
    asks::open_ask(state, asks::Ask(asks::Choose{asks::ChoosePurpose::SetUpstream, "main", {"origin/feature"}, "t", 1}), cx);
  });
  ASSERT_EQ(ws.tree().current, std::optional<RepoId>(2));
  ws.forget_runs();
  ws.act([](Ruvo& state, TreeContext& cx) {
    // The repository id travels with the pick. A command sent to the current repository would
    // reach other, which has no origin and no such remote branch.
    moves::choose_item(state, asks::ChoosePurpose::SetUpstream, "main", 1, "origin/feature", cx);
    EXPECT_FALSE(state.ask) << "the chooser closes before anything is queued";
  });
  EXPECT_THAT(ws.runs("branch"), ElementsAre("branch --set-upstream-to=refs/remotes/origin/feature -- main"));
  EXPECT_EQ(work.git_line({"rev-parse", "--abbrev-ref", "main@{upstream}"}), "origin/feature");

  // Closed meanwhile: nothing is queued.
  ws.act([](Ruvo& state, TreeContext& cx) {
    // Both calls are in one action, so the id is already gone when the upstream is set. The other
    // repository is still open and must not receive the command in its place.
    close_repo(state, 1, cx);
    moves::set_upstream(state, 1, "main", "origin/feature", cx);
  });
  EXPECT_TRUE(ws.runs("branch").empty());
}

TEST(Upstream, APickedPushTargetPushesTheBranchWithAnUpstream) {
  TestRepo bare{ulvo_test::RepoOptions{.bare = true}};
  TestRepo work;
  work.commit_file("f.txt", "base\n", "base");
  work.git({"remote", "add", "origin", bare.dir().string()});
  Workspace ws;
  ws.open({work.dir().string()});
  ws.forget_runs();
  // The bare repository is empty and main has no upstream yet; the push creates the branch there
  // and records it as the upstream in one run.
  ws.act([](Ruvo& state, TreeContext& cx) { moves::choose_item(state, asks::ChoosePurpose::PushTarget, "main", 1, "origin", cx); });
  // The push is tracked as a remote run apart from ordinary jobs, so both have to be idle before
  // its log line and result are read.
  ASSERT_TRUE(ws.wait_until([&] { return !ws.current().queue->job_running && !ws.current().queue->remote_run; }));
  EXPECT_THAT(ws.runs("push"), ElementsAre("push --progress --set-upstream -- origin refs/heads/main:refs/heads/main"));
  EXPECT_EQ(work.git_line({"rev-parse", "--abbrev-ref", "main@{upstream}"}), "origin/main");
}

TEST(Operations, ContinueDuringAPatchApplicationQueuesAmContinue) {
  TestRepo repo;
  stop_a_patch_application(repo);
  // Resolves the stopped patch and stages it; git refuses to continue an am while the conflict is
  // unresolved.
  repo.write("a.txt", "two\n");
  repo.git({"add", "a.txt"});

  Workspace ws;
  ws.open({repo.dir().string()});
  // Two layers: the outer variant tells whether the state was read at all, the inner optional
  // whether an operation is in progress. Both are checked before the kind is used.
  const auto* operation = std::get_if<std::optional<ops::OperationState>>(&ws.current().operation);
  ASSERT_TRUE(operation && *operation);
  EXPECT_EQ((*operation)->kind, ops::OperationKind::Am);
  ws.forget_runs();
  ws.act([&](Ruvo& state, TreeContext& cx) { moves::continue_operation(state, (*operation)->kind, cx); });
  EXPECT_THAT(ws.runs("am"), ElementsAre("am --continue"));
  // The patch's subject is now the newest commit, so the continue ran to its end rather than
  // merely starting.
  EXPECT_EQ(repo.git_line({"log", "-1", "--format=%s"}), "change it");
  // Fetched anew because the state is read again after the job, and the earlier pointer describes
  // what was there before it.
  const auto* after = std::get_if<std::optional<ops::OperationState>>(&ws.current().operation);
  ASSERT_TRUE(after);
  EXPECT_FALSE(*after) << "the state read after the job finds no operation";
}

// A rebase step resolved to what HEAD already holds is dropped by git as it continues: a notice
// names it then; a step that still changes something goes on without one.
TEST(Operations, ContinuingARebaseStepThatBecameEmptySaysItIsDropped) {
  struct Case {
    const char* resolution;
    bool dropped;
  };
  // During a rebase HEAD is the commit being built on, here with "main" in a.txt. Resolving to
  // "main" leaves no change to commit; "both" differs from it and becomes a commit.
  for (const Case& c : {Case{"main\n", true}, Case{"both\n", false}}) {
    SCOPED_TRACE(c.resolution);
    TestRepo repo;
    stop_a_rebase(repo);
    repo.write("a.txt", c.resolution);
    repo.git({"add", "a.txt"});
    Workspace ws;
    ws.open({repo.dir().string()});
    const auto* operation = std::get_if<std::optional<ops::OperationState>>(&ws.current().operation);
    ASSERT_TRUE(operation && *operation);
    // Copied before continuing, since the operation it is read from is replaced once the rebase is
    // over.
    const std::string step = (*operation)->incoming;
    ASSERT_FALSE(step.empty());
    ws.act([&](Ruvo& state, TreeContext& cx) { moves::continue_operation(state, ops::OperationKind::Rebase, cx); });
    const std::string notice = "Continuing drops " + step + ": as resolved, it changes nothing.";
    // Counting instead of searching also catches a notice shown twice, and the zero case covers a
    // step that still has a change.
    EXPECT_EQ(std::ranges::count(ws.toasts(), notice), c.dropped ? 1 : 0);
    // A dropped step leaves main's commit as the tip; a kept one puts the topic commit on top of
    // it.
    EXPECT_EQ(repo.git_line({"log", "-1", "--format=%s"}), c.dropped ? "on main" : "on topic");
  }
}

TEST(Operations, ContinueNamesEachOperationByItsGitWord) {
  TestRepo repo;
  repo.commit_file("a.txt", "a\n", "base");
  Workspace ws;
  ws.open({repo.dir().string()});
  ws.forget_runs();
  for (auto kind : {ops::OperationKind::Merge, ops::OperationKind::Rebase, ops::OperationKind::CherryPick,
                    ops::OperationKind::Revert, ops::OperationKind::Am}) {
    ws.act([&](Ruvo& state, TreeContext& cx) {
      // Removes the dialog a failed continue may have left, so each kind starts from the same
      // state.
      state.ask.reset();
      moves::continue_operation(state, kind, cx);
    });
  }
  // Each fails (nothing is in progress), which does not keep the next one from being queued.
  EXPECT_THAT(ws.runs(""), ::testing::IsSupersetOf({"merge --continue", "rebase --continue", "cherry-pick --continue",
                                                     "revert --continue", "am --continue"}));
}

TEST(Operations, AnOperationThatDoesNotReadIsLoggedAndKeptAsItsText) {
  TestRepo repo;
  repo.commit_file("a.txt", "a\n", "base");
  // A well-formed id that names no object in this repository: git takes a merge to be in progress,
  // but the commit being merged cannot be read.
  repo.write(".git/MERGE_HEAD", std::string(40, '7') + "\n");
  Workspace ws;
  // The capture has to start before opening, because that is when the operation is read and the
  // failure logged.
  ulvo_test::LogCapture log;
  ws.open({repo.dir().string()});
  const auto* failed = std::get_if<ReadFailed>(&ws.current().operation);
  ASSERT_TRUE(failed);
  const auto lines = log.messages(std::string(kMovesLogTarget));
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "tree: what Git is doing did not read: " + failed->error);
}

// Three stashes, newest first: "three" is stash@{0}, "one" stash@{2}.
class StashCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    repo.commit_file("a.txt", "a\n", "base");
    // Each push puts a.txt back to "a", so the three stashes are independent changes to the same
    // base, and applying one to a clean tree does not conflict.
    for (const char* message : {"one", "two", "three"}) {
      repo.write("a.txt", std::string(message) + "\n");
      repo.git({"stash", "push", "-q", "-m", message});
    }
    ws.open({repo.dir().string()});
    // Stash actions work from the list as it was last read, not from git's current one; without
    // this read they would do nothing.
    ws.act([](Ruvo& state, TreeContext& cx) { places::load_places(state, 1, cx); });
    ws.forget_runs();
  }
  std::string stash_oid(int n) { return repo.git_line({"rev-parse", "stash@{" + std::to_string(n) + "}"}); }
  std::vector<std::string> stash_messages() {
    std::vector<std::string> out;
    std::istringstream lines(repo.git({"stash", "list", "--format=%s"}));
    for (std::string line; std::getline(lines, line);) out.push_back(line);
    return out;
  }

  Workspace ws;
  TestRepo repo;
};

TEST_F(StashCommands, DropAsksFirstAndNamesTheStash) {
  // Taken before the drop, since the id behind a position changes as the list does.
  const std::string oldest = stash_oid(2);
  ws.act([](Ruvo& state, TreeContext& cx) { moves::stash_action(state, 2, moves::StashVerb::Drop, cx); });
  const asks::Confirm* confirm = confirm_dialog(ws);
  ASSERT_TRUE(confirm);
  EXPECT_EQ(confirm->title, "Drop stash@{2}?");
  EXPECT_EQ(confirm->message, "stash@{2} and its changes are gone for good.");
  EXPECT_EQ(confirm->go, "Drop");
  EXPECT_EQ(confirm->repo, 1u);
  ASSERT_TRUE(std::holds_alternative<job::StashJob>(confirm->job));
  // The job carries both the position, which the git command names, and the id seen at that
  // position, which ties the confirmed drop to the stash that was shown.
  const auto& payload = std::get<job::StashJob>(confirm->job);
  EXPECT_EQ(payload.index, 2u);
  EXPECT_EQ(payload.verb, "drop");
  EXPECT_EQ(payload.oid, oldest);
  EXPECT_TRUE(ws.runs("stash drop").empty());

  press_go(ws);
  EXPECT_THAT(ws.runs("stash drop"), ElementsAre("stash drop stash@{2}"));
  EXPECT_THAT(stash_messages(), ElementsAre("On main: three", "On main: two"));
}

TEST_F(StashCommands, PopAndApplyRunAtOnce) {
  ws.act([](Ruvo& state, TreeContext& cx) { moves::stash_action(state, 0, moves::StashVerb::Pop, cx); });
  EXPECT_FALSE(ws.tree().ask);
  EXPECT_THAT(ws.runs("stash"), ElementsAre("stash pop stash@{0}"));
  EXPECT_EQ(repo.read("a.txt"), "three\n");
  EXPECT_THAT(stash_messages(), ElementsAre("On main: two", "On main: one"));

  // The pop left "three" in a.txt as an uncommitted change, and git would refuse to apply another
  // stash over it.
  repo.git({"checkout", "--", "a.txt"});
  // After the pop, position 1 is "one"; in the list first shown it was "two". The apply therefore
  // works only if the list was read again after the pop, as a stale id would be refused.
  ws.act([](Ruvo& state, TreeContext& cx) { moves::stash_action(state, 1, moves::StashVerb::Apply, cx); });
  EXPECT_THAT(ws.runs("stash"), ElementsAre("stash apply stash@{1}"));
  EXPECT_EQ(repo.read("a.txt"), "one\n");
}

TEST_F(StashCommands, AListChangedSinceItWasShownChangesNothing) {
  // The list the user sees was read before another stash went in from a shell.
  repo.write("a.txt", "four\n");
  repo.git({"stash", "push", "-q", "-m", "four"});
  // The shown list has "three" at position 0, but git now has "four" there. Going by position
  // alone would pop the wrong stash.
  ws.act([](Ruvo& state, TreeContext& cx) { moves::stash_action(state, 0, moves::StashVerb::Pop, cx); });
  ASSERT_TRUE(ws.tree().ask);
  const auto* failed = std::get_if<asks::Failed>(&*ws.tree().ask);
  ASSERT_TRUE(failed);
  // The program's own refusal: git never ran.
  EXPECT_EQ(failed->title, "Nothing was done");
  EXPECT_EQ(failed->message, "the stash list changed since it was shown; nothing was done");
  EXPECT_TRUE(ws.runs("stash pop").empty());
  EXPECT_EQ(stash_messages().size(), 4u);
}

TEST_F(StashCommands, AnIndexPastTheListOrPlacesNeverReadDoNothing) {
  ws.act([](Ruvo& state, TreeContext& cx) {
    // Three stashes give positions 0 to 2, so 3 is the first one past the end; it is tried both
    // with a verb that asks and with one that runs at once.
    moves::stash_action(state, 3, moves::StashVerb::Drop, cx);
    moves::stash_action(state, 3, moves::StashVerb::Pop, cx);
    // Puts the places back to never read. The stash at position 0 still exists in git, but there
    // is no shown entry to take its id from.
    current_repo(state)->places_state->places.reset();
    moves::stash_action(state, 0, moves::StashVerb::Pop, cx);
  });
  EXPECT_FALSE(ws.tree().ask);
  EXPECT_TRUE(ws.runs("stash").empty());
}

TEST(RefListing, OfTwoQuickReadsOnlyTheSecondIsStored) {
  Workspace ws;
  // The first listing answers "no refs" a second late, so the first read ends last and with a
  // different answer.
  ulvo_test::write_fake_git(ws.dir / "git" / "git",
                            "echo \"$*\" >> '" + ws.git_log.string() + "'\n"
                            "case \"$1\" in for-each-ref) if mkdir '" + (ws.dir / "first").string() +
                                "' 2>/dev/null; then sleep 1; exit 0; fi;; esac\n"
                                "exec '" + ulvo_test::test_git() + "' \"$@\"\n");
  TestRepo repo;
  repo.commit_file("a.txt", "a\n", "first");
  repo.branch("topic");
  ws.open({repo.dir().string()});
  EXPECT_TRUE(std::holds_alternative<NotRead>(ws.current().refs_state->refs));
  // Updates the tree directly instead of through ws.act, which would run the read to its end; the
  // test needs it still under way when the second one starts.
  ws.main->tree.update(ws.app(), [](Ruvo& state, TreeContext& cx) { moves::load_refs(state, 1, cx); });
  EXPECT_TRUE(std::holds_alternative<Reading>(ws.current().refs_state->refs));
  while (ws.app().scheduler()->run_posted()) {
  }
  // Waits up to 30 seconds (3000 times 10 ms) for the first git run to make its directory. Without
  // this the second read could get there first and become the slow one.
  for (int i = 0; i < 3000 && !fs::exists(ws.dir / "first"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(fs::exists(ws.dir / "first"));
  ws.act([](Ruvo& state, TreeContext& cx) { moves::load_refs(state, 1, cx); });
  // Each load raises the generation, so the first read comes back with 1 while 2 is current and
  // its answer is dropped. Had it been stored, the list below would be empty.
  EXPECT_EQ(ws.current().refs_state->refs_generation, 2u);
  EXPECT_THAT(ref_names(ws.current()), ElementsAre("main", "topic"));
}

TEST(RefListing, AStateReadReadsTheRefsAgainOnlyOnceTheyWereAskedFor) {
  Workspace ws;
  TestRepo repo;
  repo.commit_file("a.txt", "a\n", "first");
  ws.open({repo.dir().string()});
  ws.forget_runs();
  // A refresh alone does not list refs: until something asks for them they stay unread and cost no
  // git run.
  ws.act([](Ruvo& state, TreeContext& cx) { refresh_repo(state, 1, cx); });
  EXPECT_TRUE(ws.runs("for-each-ref").empty());
  EXPECT_TRUE(std::holds_alternative<NotRead>(ws.current().refs_state->refs));

  ws.act([](Ruvo& state, TreeContext& cx) { moves::load_refs(state, 1, cx); });
  EXPECT_THAT(ref_names(ws.current()), ElementsAre("main"));
  repo.branch("later");
  // Now that the refs were loaded once, the same refresh lists them again and picks up the branch
  // made outside the program. The list comes in name order, so "later" stands before "main".
  ws.act([](Ruvo& state, TreeContext& cx) { refresh_repo(state, 1, cx); });
  EXPECT_THAT(ref_names(ws.current()), ElementsAre("later", "main"));
}

TEST(RefListing, AFailedReadKeepsItsTextAndAClosedRepositoryStoresNothing) {
  Workspace ws;
  TestRepo repo;
  repo.commit_file("a.txt", "a\n", "first");
  ws.open({repo.dir().string()});
  // Replaced after opening, so the repository opens normally and just the ref listing fails, with
  // text on the error stream for the failure to keep.
  ulvo_test::write_fake_git(ws.dir / "git" / "git",
                            "case \"$1\" in for-each-ref) echo 'no refs here' >&2; exit 128;; esac\n"
                            "exec '" + ulvo_test::test_git() + "' \"$@\"\n");
  ws.act([](Ruvo& state, TreeContext& cx) { moves::load_refs(state, 1, cx); });
  const auto* failed = std::get_if<ReadFailed>(&ws.current().refs_state->refs);
  ASSERT_TRUE(failed);
  EXPECT_THAT(failed->error, ::testing::HasSubstr("no refs here"));

  // Load and close share one action, so the read's answer arrives when its repository is gone. The
  // listing still fails here, so this also shows that a late failure raises no notice.
  ws.act([](Ruvo& state, TreeContext& cx) {
    moves::load_refs(state, 1, cx);
    close_repo(state, 1, cx);
  });
  EXPECT_TRUE(ws.tree().repos.empty());
  EXPECT_TRUE(ws.toasts().empty());
}

}  // namespace
}  // namespace ulvo_tree::tree
