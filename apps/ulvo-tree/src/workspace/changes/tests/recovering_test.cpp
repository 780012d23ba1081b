// The previews before a clean and before moving the branch back, through the workspace, over
// real repositories: what the dialogs hold, what the queued jobs then remove or move, and the
// answers that come too late.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "apps/ulvo-tree/src/git/work.h"
#include "apps/ulvo-tree/src/tests/workspace_window.h"
#include "apps/ulvo-tree/src/workspace/actions.h"
#include "apps/ulvo-tree/src/workspace/changes/recovering.h"
#include "apps/ulvo-tree/src/workspace/job_records.h"
#include "apps/ulvo-tree/src/workspace/opening.h"
#include "apps/ulvo-tree/src/workspace/queue.h"
#include "tests/support/git_repo.h"
#include "tests/support/log_capture.h"

namespace ulvo_tree::tree {
namespace {

using ::testing::ElementsAre;
using ulvo_gui::ElementId;

// Null both when no dialog stands and when another kind does. The pointer goes into tree.ask, so
// it holds only until the dialog is reset or replaced.
const asks::Clean* clean_dialog(const Ruvo& tree) {
  return tree.ask ? std::get_if<asks::Clean>(&*tree.ask) : nullptr;
}
const asks::Clean* clean_dialog(Workspace& ws) { return clean_dialog(ws.tree()); }

// The rows of the clean dialog once its preview is loaded; "(reading)" or the failure otherwise.
std::vector<std::string> clean_dialog_rows(const Ruvo& tree) {
  const asks::Clean* clean = clean_dialog(tree);
  // The bracketed texts stand in for rows, so a test that expects rows fails with the state the
  // dialog was really in.
  if (!clean) return {"(no dialog)"};
  if (std::holds_alternative<asks::CleanReading>(clean->state)) return {"(reading)"};
  if (const auto* failed = std::get_if<asks::CleanFailed>(&clean->state)) return {failed->error};
  // std::get throws unless the state is a loaded preview, which is why reading and failure are
  // answered above.
  const recovering::CleanRows rows = recovering::clean_rows(std::get<recover::CleanPreview>(clean->state));
  std::vector<std::string> listed;
  // The rows are read by index and copied out for the matchers. Files come first and folders after
  // them: "d/x", "new.txt", "d/".
  for (std::size_t i = 0; i < rows.size(); ++i) listed.push_back(rows[i]);
  return listed;
}
std::vector<std::string> clean_dialog_rows(Workspace& ws) { return clean_dialog_rows(ws.tree()); }

// Tracked a.txt, ignored *.log; untracked: new.txt, d/x and the ignored debug.log.
class CleanPreview : public ::testing::Test {
 protected:
  // What is written before commit_all is tracked and so is not in the rows; the three files
  // written after it are untracked. The repository is opened last, with all of them in place.
  void SetUp() override {
    repo.write(".gitignore", "*.log\n");
    repo.write("a.txt", "a\n");
    repo.commit_all("first");
    repo.write("new.txt", "new\n");
    repo.write("d/x", "x\n");
    repo.write("debug.log", "log\n");
    ws.open({repo.dir().string()});
  }
  // The preview's answer is in once act returns, so a test can check the rows on its next line.
  // Within the callback the dialog still reads.
  void open_dialog() {
    ws.act([](Ruvo& state, TreeContext& cx) { recovering::open_clean(state, cx); });
  }

  Workspace ws;
  ulvo_test::TestRepo repo;
};

TEST_F(CleanPreview, TwoQuickTogglesKeepTheAnswerForTheFinalState) {
  open_dialog();
  EXPECT_THAT(clean_dialog_rows(ws), ElementsAre("d/x", "new.txt", "d/"));
  // Repositories get their ids in the order they are opened, from 1.
  EXPECT_EQ(clean_dialog(ws)->repo, 1u);

  // Both toggles happen in one callback, so no answer can come between them and the first read is
  // already outdated when it ends.
  ws.act([](Ruvo& state, TreeContext& cx) {
    recovering::set_clean_ignored(state, true, cx);
    // A toggle sends the dialog back to reading at once, so the rows of the other setting are not
    // left standing.
    EXPECT_THAT(clean_dialog_rows(state), ElementsAre("(reading)"));
    recovering::set_clean_ignored(state, false, cx);
  });
  EXPECT_FALSE(clean_dialog(ws)->include_ignored);
  // Had the answer for the first toggle been kept, debug.log would be listed here.
  EXPECT_THAT(clean_dialog_rows(ws), ElementsAre("d/x", "new.txt", "d/"));

  // Three toggles end on the opposite setting: on, off, on. The last answer must win here too, now
  // with debug.log among the files.
  ws.act([](Ruvo& state, TreeContext& cx) {
    recovering::set_clean_ignored(state, true, cx);
    recovering::set_clean_ignored(state, false, cx);
    recovering::set_clean_ignored(state, true, cx);
  });
  EXPECT_TRUE(clean_dialog(ws)->include_ignored);
  EXPECT_THAT(clean_dialog_rows(ws), ElementsAre("d/x", "debug.log", "new.txt", "d/"));
}

TEST_F(CleanPreview, AnAnswerForAClosedOrReplacedDialogIsDropped) {
  ws.act([](Ruvo& state, TreeContext& cx) {
    recovering::open_clean(state, cx);
    // Reset in the same callback as the opening, while the preview is still being read; its answer
    // must not bring the dialog back.
    state.ask.reset();
  });
  EXPECT_FALSE(ws.tree().ask);
  ws.act([](Ruvo& state, TreeContext& cx) {
    recovering::open_clean(state, cx);
    // Here the late answer finds a dialog of another kind and must leave it as it is.
    state.ask = asks::Ask(asks::Failed{"other", "dialog"});
  });
  ASSERT_TRUE(ws.tree().ask);
  EXPECT_TRUE(std::holds_alternative<asks::Failed>(*ws.tree().ask));
}

TEST_F(CleanPreview, AFileReplacedByAFolderFailsTheWholeCleanBeforeAnythingGoes) {
  open_dialog();
  ASSERT_THAT(clean_dialog_rows(ws), ElementsAre("d/x", "new.txt", "d/"));
  // The file has to go first, since a folder of the same name cannot be made while it exists.
  fs::remove(repo / "new.txt");
  repo.write("new.txt/inside", "now a folder\n");
  ulvo_test::LogCapture log;
  ws.act([](Ruvo& state, TreeContext& cx) { recovering::delete_cleaned(state, cx); });
  // The count is of files, d/x and new.txt; the folder d/ is not in it. The line is logged even
  // though the clean then fails.
  EXPECT_THAT(log.messages(recovering::kRecoveringLogTarget), ElementsAre("tree: cleaning 2 files"));
  ASSERT_TRUE(ws.tree().ask);
  const auto* failed = std::get_if<asks::Failed>(&*ws.tree().ask);
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->title, "Nothing was done");
  EXPECT_EQ(failed->message, "new.txt changed since the preview; nothing was removed");
  // d/x is listed before new.txt and did not change. That it is still there shows that the files
  // are checked before the first one is removed.
  EXPECT_TRUE(fs::exists(repo / "d" / "x"));
  EXPECT_TRUE(fs::exists(repo / "new.txt" / "inside"));
}

// A listed file rewritten while the dialog stands (the same size, or another) is not the file
// the user agreed to lose: nothing goes.
TEST_F(CleanPreview, AListedFileRewrittenWhileTheDialogStandsFailsTheWholeClean) {
  // "y\n" has the two bytes of the "x\n" it replaces, so the size alone would not show the change;
  // the other text is longer.
  for (const std::string rewritten : {"y\n", "a longer text\n"}) {
    SCOPED_TRACE(rewritten);
    // Each pass takes a new preview. In the second one d/x already holds "y\n" from the first, and
    // that is then the content agreed to.
    open_dialog();
    ASSERT_THAT(clean_dialog_rows(ws), ElementsAre("d/x", "new.txt", "d/"));
    repo.write("d/x", rewritten);
    ws.act([](Ruvo& state, TreeContext& cx) { recovering::delete_cleaned(state, cx); });
    // The job must have ended before its outcome is checked, as the failure dialog comes from it.
    ASSERT_TRUE(ws.wait_until([&] { return !ws.current().queue->job_running; }));
    ASSERT_TRUE(ws.tree().ask);
    const auto* failed = std::get_if<asks::Failed>(&*ws.tree().ask);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->message, "d/x changed since the question; nothing was discarded");
    EXPECT_EQ(repo.read("d/x"), rewritten);
    // new.txt is as it was listed, yet it stays too: one changed file refuses the whole clean.
    EXPECT_EQ(repo.read("new.txt"), "new\n");
    // Takes the failure down, so that the second pass starts without a dialog.
    ws.act([](Ruvo& state, TreeContext& cx) { state.ask.reset(); cx.notify(); });
  }
}

TEST_F(CleanPreview, AFolderThatGainedAFileStaysWithIt) {
  open_dialog();
  // d/y comes after the preview, so it is not in the list that Delete works from. The listed files
  // are unchanged and the clean goes ahead.
  repo.write("d/y", "came later\n");
  ulvo_test::LogCapture log;
  ws.act([](Ruvo& state, TreeContext& cx) { recovering::delete_cleaned(state, cx); });
  // A folder that cannot go is no failure: no dialog opens, and only the log tells of it.
  EXPECT_FALSE(ws.tree().ask);
  EXPECT_FALSE(fs::exists(repo / "new.txt"));
  EXPECT_FALSE(fs::exists(repo / "d" / "x"));
  EXPECT_TRUE(fs::exists(repo / "d" / "y"));
  // The dialog opens with ignored files left out, so debug.log was not listed and stays.
  EXPECT_TRUE(fs::exists(repo / "debug.log"));
  EXPECT_THAT(log.messages("ulvo_tree::work"), ::testing::Contains("tree: d/ kept; it is not empty"));
}

TEST_F(CleanPreview, DeleteDoesNothingWhileTheDialogReadsAndAnEmptyPreviewRunsNoClean) {
  ulvo_test::LogCapture log;
  ws.act([](Ruvo& state, TreeContext& cx) {
    recovering::open_clean(state, cx);
    // Called in the same callback as the opening, before the preview can be back: there is no list
    // yet to delete from.
    recovering::delete_cleaned(state, cx);
  });
  ASSERT_TRUE(clean_dialog(ws));
  // Without the "cleaning" line no clean was started, and the dialog above still stands for its
  // answer.
  EXPECT_TRUE(log.messages(recovering::kRecoveringLogTarget).empty());

  // With these gone only debug.log is untracked, and as an ignored file it is not listed, so the
  // preview is empty.
  fs::remove(repo / "new.txt");
  fs::remove_all(repo / "d");
  open_dialog();
  // No rows at all means a loaded preview with nothing in it; a missing or reading dialog would
  // give one bracketed row.
  ASSERT_TRUE(clean_dialog_rows(ws).empty());
  // Drops the git runs recorded so far, so that the checks below see only those that Delete
  // causes.
  ws.forget_runs();
  ws.act([](Ruvo& state, TreeContext& cx) { recovering::delete_cleaned(state, cx); });
  EXPECT_FALSE(ws.tree().ask);
  // One line in the whole capture: this Delete logged its zero files, the earlier one nothing.
  EXPECT_THAT(log.messages(recovering::kRecoveringLogTarget), ElementsAre("tree: cleaning 0 files"));
  const auto ran = ws.runs("");
  EXPECT_TRUE(std::none_of(ran.begin(), ran.end(), [](const std::string& run) { return run.starts_with("clean"); }));
  EXPECT_TRUE(std::any_of(ran.begin(), ran.end(), [](const std::string& run) { return run.starts_with("status"); }))
      << "the job's end still refreshed the repository";
}

TEST_F(CleanPreview, TheRepositoryMenuOpensItAndWithoutGitOnlyTheToastShows) {
  ws.w->input.click(ElementId("title", 2));
  ws.w->harness.advance_ms(300);
  ws.w->input.click(ElementId("row", 9));  // Clean Untracked Files…
  // The clicks go through the window and not through act, so the work they start is let finish
  // here before the rows are read.
  ws.settle();
  EXPECT_THAT(clean_dialog_rows(ws), ElementsAre("d/x", "new.txt", "d/"));

  ws.act([](Ruvo& state, TreeContext&) {
    state.ask.reset();
    // A string in state.git is the error that stands in place of a git program.
    state.git = std::string("no git here");
  });
  ws.act([](Ruvo& state, TreeContext& cx) { recovering::open_clean(state, cx); });
  EXPECT_FALSE(ws.tree().ask);
  EXPECT_THAT(ws.toasts(), ElementsAre("Git is not available: no git here"));
}

TEST_F(CleanPreview, NothingOpensWithoutACurrentRepository) {
  ws.act([](Ruvo& state, TreeContext& cx) {
    // Both steps share one callback, so open_clean runs with no current repository. It stays
    // silent, unlike the case without git, which shows a toast.
    switch_repo(state, std::nullopt, cx);
    recovering::open_clean(state, cx);
  });
  EXPECT_FALSE(ws.tree().ask);
  EXPECT_TRUE(ws.toasts().empty());
}

// Three commits on main: a.txt, then b.txt, then c.txt.
class MoveBranch : public ::testing::Test {
 protected:
  // The tests open the repository themselves, because some must change the work tree or the index
  // first. The id of the second commit is not kept; it is matched by its subject.
  void SetUp() override {
    first = repo.commit_file("a.txt", "a\n", "first");
    repo.commit_file("b.txt", "b\n", "second");
    third = repo.commit_file("c.txt", "c\n", "third");
  }
  void preview(const std::string& target) {
    ws.act([&](Ruvo& state, TreeContext& cx) { recovering::preview_move_branch(state, target, cx); });
  }

  Workspace ws;
  ulvo_test::TestRepo repo;
  std::string first, third;
};

TEST_F(MoveBranch, ListsTheCommitsThatLeaveThenMovesAndKeepsTheWorkTree) {
  // a.txt is the same in the first and third commits, so the move need not touch it and the edit
  // can survive.
  repo.write("a.txt", "edited, not staged\n");
  repo.write("u.txt", "untracked\n");
  ws.open({repo.dir().string()});
  preview(first);
  ASSERT_TRUE(ws.tree().ask);
  const auto* move = std::get_if<asks::MoveBranch>(&*ws.tree().ask);
  ASSERT_TRUE(move);
  EXPECT_EQ(move->repo, 1u);
  EXPECT_EQ(move->preview.branch, "refs/heads/main");
  EXPECT_EQ(move->preview.head_oid, third);
  EXPECT_EQ(move->preview.target, first);
  // Newest first, each as seven characters of the id and the subject. The target itself is not
  // listed, since it stays on the branch.
  EXPECT_THAT(move->preview.commits, ElementsAre(third.substr(0, 7) + " third", ::testing::EndsWith(" second")));

  // The dialog's Move button queues this job.
  job::Job reset = job::ResetKeepJob{move->preview.branch, move->preview.head_oid, move->preview.target};
  // The job was built beforehand because move points into tree.ask, which the reset below empties.
  ws.act([&](Ruvo& state, TreeContext& cx) {
    state.ask.reset();
    work::enqueue_job(state, 1, reset, cx);
  });
  EXPECT_FALSE(ws.tree().ask);
  EXPECT_EQ(repo.head(), first);
  EXPECT_EQ(repo.read("a.txt"), "edited, not staged\n");
  EXPECT_EQ(repo.read("u.txt"), "untracked\n");
  // c.txt came with the third commit and was unchanged, so it leaves the work tree with that
  // commit.
  EXPECT_FALSE(fs::exists(repo / "c.txt"));
}

TEST_F(MoveBranch, StagedChangesAreRefusedWithTheReasonOrAToastBehindADialog) {
  repo.write("a.txt", "staged\n");
  // Staging is what makes the difference: an edit to the same file that is not staged lets the
  // move through.
  repo.git({"add", "a.txt"});
  ws.open({repo.dir().string()});
  preview(first);
  ASSERT_TRUE(ws.tree().ask);
  const auto* failed = std::get_if<asks::Failed>(&*ws.tree().ask);
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->title, "Nothing was done");
  EXPECT_EQ(failed->message, "staged changes would be lost; commit or unstage them first");

  // Another dialog stands: the failure is a toast and that dialog stays.
  ws.act([](Ruvo& state, TreeContext&) { state.ask = asks::Ask(asks::Failed{"standing", "dialog"}); });
  preview(first);
  EXPECT_EQ(std::get<asks::Failed>(*ws.tree().ask).title, "standing");
  // The toast joins the title and the message that the dialog would have shown.
  EXPECT_THAT(ws.toasts(), ElementsAre("Nothing was done: staged changes would be lost; commit or unstage them first"));
}

// Of two previews asked for one after the other, the newer one's answer stands, whichever read
// ends first.
TEST_F(MoveBranch, OfTwoPreviewsOnlyTheNewerIsShown) {
  ws.open({repo.dir().string()});
  ws.act([&](Ruvo& state, TreeContext& cx) {
    // HEAD~1 is the second commit, so the two answers have different targets and the check below
    // can tell them apart.
    recovering::preview_move_branch(state, "HEAD~1", cx);
    recovering::preview_move_branch(state, first, cx);
  });
  ASSERT_TRUE(ws.tree().ask);
  const auto* move = std::get_if<asks::MoveBranch>(&*ws.tree().ask);
  ASSERT_TRUE(move);
  EXPECT_EQ(move->preview.target, first);
  // The older preview is dropped without a word to the user.
  EXPECT_TRUE(ws.toasts().empty());
}

TEST_F(MoveBranch, APreviewBehindAStandingDialogOrAfterASwitchIsDropped) {
  ulvo_test::TestRepo other;
  ws.open({repo.dir().string(), other.dir().string()});
  // The ids follow the order of opening: repo is 1, other is 2. The switch makes sure that repo is
  // current whichever one opening left so.
  ws.act([](Ruvo& state, TreeContext& cx) { switch_repo(state, 1, cx); });
  ws.act([&](Ruvo& state, TreeContext& cx) {
    recovering::preview_move_branch(state, first, cx);
    // Leaves the repository before the preview is back; its answer must not open a dialog over the
    // other one.
    switch_repo(state, 2, cx);
  });
  EXPECT_FALSE(ws.tree().ask);
  EXPECT_TRUE(ws.toasts().empty());

  ws.act([](Ruvo& state, TreeContext& cx) { switch_repo(state, 1, cx); });
  ws.act([](Ruvo& state, TreeContext&) { state.ask = asks::Ask(asks::Failed{"standing", "dialog"}); });
  ulvo_test::LogCapture log;
  preview(first);
  EXPECT_EQ(std::get<asks::Failed>(*ws.tree().ask).title, "standing");
  // A preview that succeeded is only logged when it finds another dialog, whereas a refusal in the
  // same place becomes a toast.
  EXPECT_THAT(log.messages("ulvo_tree::asks"), ElementsAre("tree: a later dialog stands; read dropped"));
}

}  // namespace
}  // namespace ulvo_tree::tree
