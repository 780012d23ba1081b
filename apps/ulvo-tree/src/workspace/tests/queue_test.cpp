// A queued job whose git never ends (a pre-commit hook that sleeps for ever), in the main window
// over a real repository: it shows itself with its Stop, the Stop and the quit end git and the
// hook, and the repository goes on working. The hook runs for real, so the harness waits only a
// little for background work that hangs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "apps/ulvo-tree/src/tests/workspace_window.h"
#include "apps/ulvo-tree/src/workspace/job_records.h"
#include "apps/ulvo-tree/src/workspace/opening.h"
#include "apps/ulvo-tree/src/workspace/queue.h"
#include "tests/support/git_repo.h"
#include "tests/support/temp_dir.h"

namespace ulvo_tree::tree {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ulvo_test::TestRepo;

// A repository with a staged change whose pre-commit hook tells where it runs and never ends;
// with `deaf` it also ignores SIGTERM (and so does the sleep it starts). Its commit is queued,
// with a tag behind it unless `alone`.
struct HangingCommit {
  explicit HangingCommit(Workspace& ws, bool deaf = false, bool alone = false) : hook_ran(ws.dir / "hook-ran") {
    repo.commit_file("a", "1\n", "first");
    ulvo_test::write_fake_git(repo / ".git" / "hooks" / "pre-commit",
                              std::string(deaf ? "trap '' TERM\n" : "") + "echo $$ > '" + hook_ran.string() +
                                  "'\nsleep 600\n");
    repo.write("a", "2\n");
    repo.git({"add", "a"});
    ws.open({repo.dir().string()});
    // The hook holds its job's background work until the window stops it.
    ws.w->harness.test_app().set_background_patience(std::chrono::milliseconds(20));
    ws.act([alone](Ruvo& state, TreeContext& cx) {
      work::enqueue_job(state, 1, job::CommitJob{"second\n", ""}, cx);
      if (!alone) work::enqueue_job(state, 1, job::GitJob{{"tag", "after"}}, cx);
    });
  }

  // Waits until the hook runs; answers the process group of the commit's git.
  pid_t group(Workspace& ws) {
    if (!ws.wait_until([&] { return fs::exists(hook_ran) && !ulvo_test::read_file(hook_ran).empty(); })) return -1;
    const auto& running = ws.current().queue->running_job;
    return running ? running->stop->running() : -1;
  }

  TestRepo repo;
  fs::path hook_ran;
};

TEST(RunningJobs, AJobThatDoesNotEndShowsItselfAndItsStopEndsGitAndTheHookAndLetsTheNextJobRun) {
  Workspace ws;
  HangingCommit commit(ws);
  const pid_t group = commit.group(ws);
  ASSERT_GT(group, 0);
  EXPECT_EQ(ws.current().queue->running_job->command, "commit");
  EXPECT_FALSE(ws.drawn("tree-job"));
  ws.advance_ms(2000);
  const auto* banner = ws.w->accessible_named("git commit is running");
  ASSERT_TRUE(banner);
  EXPECT_EQ(banner->properties.description, "for 2 s");
  ws.advance_ms(3000);
  EXPECT_EQ(ws.w->accessible_named("git commit is running")->properties.description, "for 5 s");
  ws.w->save("tree-running-job");
  // The jobs behind it wait; closing the repository is refused while it runs.
  EXPECT_EQ(ws.current().queue->jobs.size(), 1u);
  ws.act([](Ruvo& state, TreeContext& cx) { close_repo(state, 1, cx); });
  EXPECT_EQ(ws.tabs().size(), 1u);
  EXPECT_THAT(ws.toasts(), ElementsAre("Wait for this repository's changes to finish."));

  ws.w->input.click("tree-job-stop");
  ASSERT_TRUE(ws.wait_until([&] { return !ws.current().queue->job_running && ws.current().queue->jobs.empty(); }));
  EXPECT_TRUE(ws.wait_until([&] { return !group_alive(group); })) << "git or its hook outlived the stop";
  EXPECT_THAT(ws.toasts(), Contains("Stopped"));
  EXPECT_FALSE(ws.tree().ask);
  EXPECT_FALSE(ws.drawn("tree-job"));
  // Nothing went in, the change is still staged, and the job behind it ran.
  EXPECT_EQ(commit.repo.git_line({"rev-list", "--count", "HEAD"}), "1");
  EXPECT_EQ(commit.repo.git_line({"diff", "--cached", "--name-only"}), "a");
  EXPECT_THAT(ws.runs("tag"), ElementsAre("tag after"));
  EXPECT_EQ(commit.repo.git_line({"tag", "--list", "after"}), "after");
}

// The repository closes as soon as its job was asked to stop, without waiting for the end (a job
// still waiting behind it would be lost, and holds the close back); a hook deaf to SIGTERM, which
// git leaves behind when it ends, is killed with git's group.
TEST(RunningJobs, AStoppingJobsRepositoryClosesAtOnceAndAHookDeafToTheSignalDoesNotStay) {
  Workspace ws;
  HangingCommit commit(ws, true, true);
  const pid_t group = commit.group(ws);
  ASSERT_GT(group, 0);
  ws.act([](Ruvo& state, TreeContext& cx) {
    work::stop_job(state, 1, cx);
    close_repo(state, 1, cx);
  });
  EXPECT_TRUE(ws.tabs().empty());
  EXPECT_TRUE(ws.toasts().empty());
  EXPECT_TRUE(ws.wait_until([&] { return !group_alive(group); })) << "the hook outlived the stop";
  EXPECT_EQ(commit.repo.git_line({"rev-list", "--count", "HEAD"}), "1");
}

TEST(RunningJobs, QuittingStopsTheRunningJobAndLeavesNoGitOrHook) {
  Workspace ws;
  HangingCommit commit(ws);
  const pid_t group = commit.group(ws);
  ASSERT_GT(group, 0);
  ws.app().quit();
  EXPECT_TRUE(ws.wait_until([&] { return !group_alive(group); })) << "git or its hook outlived the quit";
  EXPECT_EQ(commit.repo.git_line({"rev-list", "--count", "HEAD"}), "1");
}

}  // namespace
}  // namespace ulvo_tree::tree

namespace ulvo_tree::tree {
namespace {

// The toaster's entries, as the window shows them.
const ulvo_components::feedback::toast::ToastEntry* toast_with(Workspace& ws, std::string_view text) {
  for (const auto& entry : ws.main->root.read(ws.app()).toaster.read(ws.app()).entries)
    if (entry.toast.message == text) return &entry;
  return nullptr;
}

// A pop that stops on a conflict is told as what git did (the stash applied, the files in
// conflict counted, the stash kept), and once the conflict is resolved a notice offers the drop;
// a pop that git refused with nothing changed keeps the failure dialog.
TEST(StashPop, AConflictIsToldAsAppliedAndKeptAndItsResolutionOffersTheDrop) {
  for (const bool conflicts : {true, false}) {
    SCOPED_TRACE(conflicts);
    Workspace ws;
    TestRepo repo;
    repo.commit_file("a.txt", "a\n", "first");
    repo.commit_file("b.txt", "b\n", "second");
    repo.write("a.txt", "stashed a\n");
    repo.write("b.txt", "stashed b\n");
    repo.git({"stash", "push", "-q"});
    if (conflicts) {
      repo.commit_file("a.txt", "committed a\n", "third");
    } else {
      repo.write("a.txt", "typed since\n");  // the pop would overwrite it
    }
    const std::string oid = repo.git_line({"rev-parse", "stash@{0}"});
    ws.open({repo.dir().string()});
    ws.act([&](Ruvo& state, TreeContext& cx) { work::enqueue_job(state, 1, job::StashJob{0, "pop", oid}, cx); });
    ASSERT_TRUE(ws.wait_until([&] { return !ws.current().queue->job_running && ws.tree().ask; }));
    const auto* told = std::get_if<asks::Failed>(&*ws.tree().ask);
    ASSERT_TRUE(told);
    EXPECT_EQ(repo.git_line({"rev-parse", "stash@{0}"}), oid);
    if (!conflicts) {
      EXPECT_EQ(told->title, "Git did not do it");
      EXPECT_EQ(repo.read("a.txt"), "typed since\n");
      EXPECT_FALSE(ws.current().queue->kept_stash);
      continue;
    }
    EXPECT_EQ(told->title, "Stash applied with conflicts");
    EXPECT_EQ(told->message,
              "stash@{0} was applied, and 1 file is in conflict. Git keeps the stash: drop it once the file is resolved.");
    EXPECT_EQ(repo.read("b.txt"), "stashed b\n");
    ws.act([](Ruvo& state, TreeContext&) { state.ask.reset(); });
    EXPECT_EQ(toast_with(ws, "The conflicts of stash@{0} are resolved; git still keeps the stash."), nullptr);

    repo.write("a.txt", "both\n");
    repo.git({"add", "a.txt"});
    ws.act([](Ruvo& state, TreeContext& cx) { refresh_repo(state, 1, cx); });
    ASSERT_TRUE(ws.wait_until([&] { return toast_with(ws, "The conflicts of stash@{0} are resolved; git still keeps the stash."); }));
    const auto* offer = toast_with(ws, "The conflicts of stash@{0} are resolved; git still keeps the stash.");
    ASSERT_TRUE(offer->toast.action);
    EXPECT_EQ(offer->toast.action->label, "Drop Stash");
    const auto press = offer->toast.action->on_press;
    (*press)(ws.w->window(), ws.app());
    ASSERT_TRUE(ws.wait_until([&] { return !ws.current().queue->job_running && ws.current().queue->jobs.empty(); }));
    EXPECT_EQ(repo.git({"stash", "list"}), "");
    EXPECT_EQ(repo.read("a.txt"), "both\n");
  }
}

}  // namespace
}  // namespace ulvo_tree::tree
