// The preview dialogs through the drawn window, over real repositories (a bare remote for the
// force push): what the clean, move-branch, force-push and lock dialogs show, and that their Go
// queues the job built from what was shown. One render of each of a form, the clean preview and
// the force push is kept under the build folder's renders.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "apps/ulvo-tree/src/dialogs/ask_forms.h"
#include "apps/ulvo-tree/src/dialogs/ask_previews.h"
#include "apps/ulvo-tree/src/dialogs/ask_slot.h"
#include "apps/ulvo-tree/src/dialogs/ref_commands.h"
#include "apps/ulvo-tree/src/tests/dialog_window.h"
#include "apps/ulvo-tree/src/workspace/changes/change_actions.h"
#include "apps/ulvo-tree/src/workspace/changes/recovering.h"
#include "apps/ulvo-tree/src/workspace/job_records.h"
#include "apps/ulvo-tree/src/workspace/network/network_push.h"
#include "apps/ulvo-tree/src/workspace/network/network_runs.h"
#include "apps/ulvo-tree/src/workspace/opening.h"
#include "tests/support/git_repo.h"
#include "tests/support/log_capture.h"

namespace ulvo_tree::tree {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ulvo_gui::ElementId;
using ulvo_test::TestRepo;

// The cases share one preview and differ only in the lost commits, so the first paragraph has to
// stay the same and only the last one may change.
TEST(PreviewTexts, TheForcePushMessageListsWhatTheRemoteWouldLose) {
  Workspace ws;
  ws.open();
  // The message spells out the full remote ref, refs/heads/main, while the two short ids given
  // here appear nowhere in the expected text.
  const network::PushPreview preview{"main", "origin", "refs/heads/main", "1111111", "2222222", {}};
  struct Case {
    std::vector<std::string> lost;
    std::string last_paragraph;
  };
  // An empty list gets a sentence of its own instead of a count of 0, one commit is told in the
  // singular without a number, and from two on the count leads. The list ends without a line break
  // after its last commit.
  const std::vector<Case> cases{
      {{}, "The remote holds nothing this branch lacks."},
      {{"abc1234 theirs"}, "This commit on the remote would be overwritten:\nabc1234 theirs"},
      {{"abc1234 theirs", "def5678 more"}, "These 2 commits on the remote would be overwritten:\nabc1234 theirs\ndef5678 more"},
  };
  for (const auto& c : cases) {
    // A fresh copy for each case keeps the commits of one case out of the next.
    network::PushPreview shown = preview;
    shown.lost_commits = c.lost;
    EXPECT_EQ(force_push_message(shown, ws.app()),
              "main goes to refs/heads/main on origin, refused if the remote moved since the last fetch.\n\n" +
                  c.last_paragraph);
  }
}

// The message has three parts that vary: who moves, the two shortened ids, and the paragraph on
// the commits left behind, which has a wording each for none, one and several.
TEST(PreviewTexts, TheMoveMessageNamesTheBranchOrADetachedHead) {
  Workspace ws;
  ws.open();
  // Full ids of 40 digits show that the message cuts them to seven: forty times a reads aaaaaaa.
  const std::string from(40, 'a'), to(40, 'b');
  struct Case {
    // No value means a detached HEAD, which the message then names in place of a branch.
    std::optional<std::string> branch;
    std::vector<std::string> left;
    std::string message;
  };
  // Only refs/heads/ is cut from the ref, so refs/heads/feature/x reads feature/x and keeps its
  // own slash. The closing paragraph says "the branch" or "it" according to the case.
  const std::vector<Case> cases{
      {"refs/heads/feature/x", {},
       "feature/x moves from aaaaaaa to bbbbbbb. Changes in the work tree and index stay; Git refuses if they "
       "collide.\n\nNo commit leaves the branch."},
      {std::nullopt, {"aaaaaaa top"},
       "Detached HEAD moves from aaaaaaa to bbbbbbb. Changes in the work tree and index stay; Git refuses if they "
       "collide.\n\nThis commit leaves it; the reflog still finds it:\naaaaaaa top"},
      {"refs/heads/main", {"aaaaaaa top", "ccccccc below"},
       "main moves from aaaaaaa to bbbbbbb. Changes in the work tree and index stay; Git refuses if they "
       "collide.\n\nThese 2 commits leave it; the reflog still finds them:\naaaaaaa top\nccccccc below"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(move_branch_message(recover::MovePreview{from, to, c.left, c.branch}, ws.app()), c.message);
  }
}

// Tracked a.txt; untracked: three files and two empty folders, one inside the other; ignored:
// debug.log.
class CleanDialog : public ::testing::Test {
 protected:
  // .gitignore and a.txt are committed before the other files are written, which is what leaves
  // those untracked. A file written before commit_all would drop out of the counts the tests
  // expect.
  void SetUp() override {
    repo.write(".gitignore", "*.log\n");
    repo.write("a.txt", "a\n");
    repo.commit_all("base");
    repo.write("one.txt", "1\n");
    repo.write("two.txt", "2\n");
    repo.write("three.txt", "3\n");
    // One call makes both d and d/e. Git does not track empty folders, so they show up only in
    // what a clean would remove.
    fs::create_directories(repo / "d" / "e");
    repo.write("debug.log", "ignored\n");
    // The window opens last, when the work tree already holds what the tests count.
    ws.open({repo.dir().string()});
  }
  // From now on every clean preview first runs `shell` (a line of shell).
  void before_previews(const std::string& shell) {
    // The script writes its arguments to the log, runs `shell` if they contain "clean -n"
    // anywhere, then hands over to the real git with exec, so the exit code is the real one. A
    // `shell` that exits ends the script before the real git starts. Other commands, the deleting
    // clean among them, pass straight through.
    ulvo_test::write_fake_git(ws.dir / "git" / "git",
                              "echo \"$*\" >> '" + ws.git_log.string() + "'\n"
                              "case \"$*\" in *\"clean -n\"*) " + shell + ";; esac\n"
                              "exec '" + ulvo_test::test_git() + "' \"$@\"\n");
  }
  // One second is long enough for a test to draw the dialog while its read is still running.
  void slow_previews() { before_previews("sleep 1"); }

  DialogWindow ws;
  TestRepo repo;
};

// The path from the preview to the deletion: the rows, the number on the button, and then the work
// tree after Go have to agree.
TEST_F(CleanDialog, ThreeFilesAndTwoNestedEmptyFoldersAreListedAndDeleteFourDeletesThem) {
  ws.act([](Ruvo& state, TreeContext& cx) { recovering::open_clean(state, cx); });
  const auto* clean = ws.standing<asks::Clean>();
  ASSERT_TRUE(clean);
  // std::get throws unless the read has ended in a preview, so a dialog that still reads or has
  // failed ends the test here.
  const recovering::CleanRows rows = recovering::clean_rows(std::get<recover::CleanPreview>(clean->state));
  std::vector<std::string> listed;
  for (std::size_t i = 0; i < rows.size(); ++i) listed.push_back(rows[i]);
  // Files come first, in name order, and folders after them, the inner d/e/ ahead of the d/ that
  // holds it.
  EXPECT_THAT(listed, ElementsAre("one.txt", "three.txt", "two.txt", "d/e/", "d/"));
  EXPECT_TRUE(ws.drawn("tree-clean-paths"));
  // Five rows but four removals: the three files, and the nested folders d/e/ and d/ counted
  // together as one.
  EXPECT_TRUE(ws.shows("Delete 4"));
  ws.save("tree-clean-preview");

  ws.click("tree-clean-go");
  EXPECT_FALSE(ws.tree().ask);
  // Checking d is enough for d/e too, since the inner folder cannot outlive the outer one.
  for (const char* gone : {"one.txt", "two.txt", "three.txt", "d"}) EXPECT_FALSE(fs::exists(repo / gone)) << gone;
  // The ignored file stays because the dialog opens with ignored files left out.
  EXPECT_TRUE(fs::exists(repo / "debug.log"));
  EXPECT_TRUE(fs::exists(repo / "a.txt"));
}

// The dialog is opened over the small repository and its state is then swapped for a made-up
// preview, so no file of the hundred thousand exists on disk.
TEST_F(CleanDialog, AHundredThousandPathsDrawOnlyTheRowsInViewAndScrollToTheLastFolder) {
  ws.act([](Ruvo& state, TreeContext& cx) { recovering::open_clean(state, cx); });
  recover::CleanPreview many;
  // Counting from 100000 gives each name six digits, 100000.js to 199999.js, so the order by name
  // is also the order by number.
  for (int i = 0; i < 100000; ++i) many.files.push_back("node_modules/" + std::to_string(100000 + i) + ".js");
  many.folders.push_back("node_modules/");
  // The count comes from the same function as the program's own, not from a number written here.
  // It gives 100000 and not 100001, as the folder adds nothing to the files inside it.
  many.removals = recover::clean_count(many);
  // The state is changed behind the dialog's back, so the notify is what gets the new list drawn.
  ws.act([&](Ruvo& state, TreeContext& cx) {
    std::get<asks::Clean>(*state.ask).state = std::move(many);
    cx.notify();
  });
  const auto row = [](std::int64_t i) { return ElementId("tree-clean-path", i); };
  EXPECT_TRUE(ws.drawn(row(0)));
  // Rows count from 0, so row 13 is the fourteenth and last in view. Drawing row 14 would mean
  // that the list renders more than it shows.
  EXPECT_TRUE(ws.drawn(row(13)));
  EXPECT_FALSE(ws.drawn(row(14))) << "fourteen rows in view";
  EXPECT_TRUE(ws.shows("Delete 100000")) << "the folder goes with its files";

  // The distance is far greater than the height of the list, so the scroll stops at its end
  // whatever the height of a row is.
  ws.w->input.wheel(ws.w->harness.bounds("tree-clean-paths")->center(), {0, 1e9f});
  ws.settle();
  // The files take rows 0 to 99999, which puts the single folder at row 100000.
  EXPECT_TRUE(ws.drawn(row(100000))) << "the folder, after every file";
  EXPECT_FALSE(ws.drawn(row(0)));
}

TEST_F(CleanDialog, WhileReadingGoReadsDeleteZeroAndDoesNothing) {
  slow_previews();
  // The tree is updated directly and drawn once, because ws.act would return only after the read
  // is in and the reading state would be missed.
  ws.main->tree.update(ws.app(), [](Ruvo& state, TreeContext& cx) { recovering::open_clean(state, cx); });
  ws.draw_now();
  ASSERT_TRUE(ws.standing<asks::Clean>());
  ASSERT_TRUE(std::holds_alternative<asks::CleanReading>(ws.standing<asks::Clean>()->state));
  EXPECT_TRUE(ws.shows("Delete 0"));
  // This click also goes straight to the input, since ws.click settles the window and would let
  // the read finish first.
  ws.w->input.click("tree-clean-go");
  ws.draw_now();
  EXPECT_TRUE(ws.standing<asks::Clean>()) << "a disabled Go does not close the dialog";
  // Once the read is in, the count appears and the file is still there, so the early click was not
  // kept and carried out later.
  ws.settle();
  EXPECT_TRUE(ws.shows("Delete 4"));
  EXPECT_TRUE(fs::exists(repo / "one.txt"));
}

// Two reads are started for opposite settings. Only the answer for the last one may be shown,
// whichever of them ends first.
TEST_F(CleanDialog, QuickTogglesOfIgnoredFilesShowTheListOfTheFinalSetting) {
  ws.act([](Ruvo& state, TreeContext& cx) { recovering::open_clean(state, cx); });
  ASSERT_TRUE(ws.shows("Delete 4"));
  // The first list was read at normal speed. The slow script takes the place of git only now, so
  // that just the reads after the toggles are held back.
  slow_previews();
  // Two changes of the box before either read ends (a click settles, so they are made as its
  // callback makes them): the dialog reads, then shows the list of the last setting.
  ws.main->tree.update(ws.app(), [](Ruvo& state, TreeContext& cx) {
    recovering::set_clean_ignored(state, true, cx);
    recovering::set_clean_ignored(state, false, cx);
  });
  // A single draw without settling catches the dialog between the toggles and the end of the
  // reads.
  ws.draw_now();
  EXPECT_FALSE(ws.standing<asks::Clean>()->include_ignored);
  // The earlier list of four is dropped as soon as a new read begins, so a stale list cannot be
  // deleted meanwhile.
  EXPECT_TRUE(ws.shows("Delete 0"));
  ws.settle();
  // Four, not five: the answer with debug.log in it, asked for by the first toggle, was not shown.
  EXPECT_TRUE(ws.shows("Delete 4"));

  ws.click("tree-clean-ignored");
  // The same four removals and debug.log make five.
  EXPECT_TRUE(ws.shows("Delete 5"));
}

TEST_F(CleanDialog, AFailedReadShowsItsTextAndNothingToDelete) {
  // The exit comes before the script's exec, so the real git is not reached and the dialog has
  // only this error text and code 128 to go by.
  before_previews("echo 'clean refused here' >&2; exit 128");
  ws.act([](Ruvo& state, TreeContext& cx) { recovering::open_clean(state, cx); });
  const auto* failed = std::get_if<asks::CleanFailed>(&ws.standing<asks::Clean>()->state);
  ASSERT_TRUE(failed);
  // The check is for a part of the text, which leaves room for whatever the program puts around
  // git's own words.
  EXPECT_THAT(failed->error, HasSubstr("clean refused here"));
  EXPECT_TRUE(ws.shows("Delete 0"));
  EXPECT_FALSE(ws.drawn("tree-clean-paths"));
}

// The move has to work on HEAD itself here. The branch main stays at the second commit, so a move
// of the wrong ref would show at the end.
TEST(MoveDialog, ADetachedHeadMovesWithoutABranch) {
  DialogWindow ws;
  TestRepo repo;
  const std::string first = repo.commit_file("a.txt", "a\n", "first");
  const std::string second = repo.commit_file("b.txt", "b\n", "second");
  // HEAD and main both name the second commit after this, but HEAD no longer follows main.
  repo.git({"checkout", "-q", "--detach", second});
  ws.open({repo.dir().string()});
  ws.act([&](Ruvo& state, TreeContext& cx) { recovering::preview_move_branch(state, first, cx); });
  const auto* move = ws.standing<asks::MoveBranch>();
  ASSERT_TRUE(move);
  EXPECT_FALSE(move->preview.branch);
  EXPECT_TRUE(ws.shows("Move the branch back?"));
  EXPECT_TRUE(ws.shows(move_branch_message(move->preview, ws.app())));
  // The start of the message proves two things: the detached wording was chosen, and the move
  // starts at the second commit, cut to seven digits.
  EXPECT_THAT(move_branch_message(move->preview, ws.app()), ::testing::StartsWith("Detached HEAD moves from " + second.substr(0, 7)));
  ws.press("tree-move", "confirm");
  EXPECT_FALSE(ws.tree().ask);
  EXPECT_EQ(repo.head(), first);
  // symbolic-ref -q fails when HEAD names a commit directly, so a non-zero exit code means that
  // the move did not attach it to a branch.
  EXPECT_FALSE(repo.git_result({"symbolic-ref", "-q", "HEAD"}).exit_code == 0) << "still detached";
  EXPECT_EQ(repo.git_line({"rev-parse", "main"}), second) << "no branch moved";
}

// Two clones of one bare remote are made to diverge: the remote gains two commits that `work`
// lacks, and `work` gains one that the remote lacks.
TEST(ForcePushDialog, ShowsTheCommitsItOverwritesAndPushesWithTheLease) {
  DialogWindow ws;
  TestRepo bare{ulvo_test::RepoOptions{.bare = true}};
  TestRepo work;
  ulvo_test::TempDir others;
  work.commit_file("f.txt", "base\n", "base");
  work.git({"remote", "add", "origin", bare.dir().string()});
  // The -u records origin/main as the upstream of main in `work`.
  work.git({"push", "-q", "-u", "origin", "main"});
  ulvo_test::git_in(others.path(), {"clone", "-q", bare.dir().string(), "other"});
  // This wraps the clone made on the line before and uses it as the second person's repository.
  TestRepo other(others / "other", ulvo_test::RepoOptions{});
  other.commit_file("g.txt", "g\n", "theirs one");
  other.commit_file("h.txt", "h\n", "theirs two");
  other.git({"push", "-q", "origin", "main"});
  // The fetch brings both foreign commits into origin/main of `work`. Without it that ref would
  // still name the base commit, and there would be nothing to list as lost.
  work.git({"fetch", "-q", "origin"});
  // The commit is made on top of the base and not on the fetched commits, so a plain push would be
  // refused as not a fast-forward.
  const std::string mine = work.commit_file("m.txt", "m\n", "mine");
  ws.open({work.dir().string()});

  ws.act([](Ruvo& state, TreeContext& cx) { network::check_force_push(state, cx); });
  const auto* force = ws.standing<asks::ForcePush>();
  ASSERT_TRUE(force);
  ASSERT_EQ(force->preview.lost_commits.size(), 2u);
  const std::string message = force_push_message(force->preview, ws.app());
  EXPECT_THAT(message, HasSubstr("These 2 commits on the remote would be overwritten:\n"));
  // The line break after "theirs two" shows that another commit follows it, so the newest one is
  // listed first.
  EXPECT_THAT(message, HasSubstr("theirs two\n"));
  EXPECT_TRUE(ws.shows("Force push?"));
  EXPECT_TRUE(ws.shows(message));
  EXPECT_TRUE(ws.shows("Force Push"));
  ws.save("tree-force-push");

  // The git runs made so far are dropped, so the check at the end sees only what Go started.
  ws.forget_runs();
  ws.press("tree-force", "confirm");
  EXPECT_FALSE(ws.tree().ask);
  // The push runs in the background. Both the queue's job and the remote run have to be over
  // before the bare repository is looked at.
  ASSERT_TRUE(ws.wait_until([&] { return !ws.current().queue->job_running && !ws.current().queue->remote_run; }));
  // The remote's main now names the new commit, so the two foreign commits are off the branch.
  EXPECT_EQ(bare.git_line({"rev-parse", "refs/heads/main"}), mine);
  // Exactly one push ran, with a lease on the remote ref. The match stops at the colon because the
  // commit id after it differs from run to run.
  EXPECT_THAT(ws.runs("push"), ElementsAre(::testing::StartsWith("push --progress --force-with-lease=refs/heads/main:")));
}

// The discard question through its drawn dialog: what it asked about is what its Go may destroy.
class DiscardDialog : public ::testing::Test {
 protected:
  // a.txt has an unstaged edit of the same length as its committed text. The folder new/ holds
  // eight untracked files, seven directly and one in new/deep.
  void SetUp() override {
    repo.commit_file("a.txt", "one\n", "base");
    repo.write("a.txt", "two\n");
    for (int i = 1; i <= 7; ++i) repo.write("new/f" + std::to_string(i) + ".txt", "x\n");
    repo.write("new/deep/g.txt", "g\n");
    ws.open({repo.dir().string()});
  }
  // This only opens the question, through the same call for files and folders. Nothing is
  // discarded until a test presses the dialog's confirm button.
  void ask(const std::string& path, ChangeSection section) {
    ws.act([&](Ruvo& state, TreeContext& cx) { change_action(state, path, section, ChangeAction::Discard, cx); });
  }

  DialogWindow ws;
  TestRepo repo;
};

// The question stands at the press, saying that it checks, while what it asks about is read (a
// folder of 200,000 files takes seconds): its Discard does nothing until the read is in, and a
// Cancel meanwhile drops the read's answer.
TEST(DiscardQuestion, ItStandsAtOnceCheckingWithDiscardUnavailableUntilTheStatesAreRead) {
  TestRepo repo;
  repo.commit_file("a.txt", "one\n", "base");
  repo.write("new/f.txt", "x\n");
  DialogWindow ws;
  // The checks below need the read of 1.5 seconds still running right after the question opens, so
  // the window's patience is set far shorter than that.
  ws.patience = std::chrono::milliseconds(20);
  ws.open({repo.dir().string()});
  ASSERT_TRUE(ws.wait_until([&] { return std::holds_alternative<status::WorkStatus>(ws.current().status); }));
  // The first round lets the read finish, the second cancels while it runs. Both have to leave the
  // file in place.
  for (const bool cancelled : {false, true}) {
    SCOPED_TRACE(cancelled);
    ws.slow("ls-files", 1.5);
    ws.act([](Ruvo& state, TreeContext& cx) { change_action(state, "new/", ChangeSection::Untracked, ChangeAction::Discard, cx); });
    const auto* checking = ws.standing<asks::Discard>();
    ASSERT_TRUE(checking);
    EXPECT_TRUE(std::holds_alternative<asks::DiscardChecking>(checking->seen));
    EXPECT_TRUE(ws.shows("Checking new/… Discard is ready once every file is read."));
    if (!cancelled) ws.save("tree-discard-checking");
    ws.press("tree-discard", "confirm");
    EXPECT_TRUE(ws.standing<asks::Discard>());
    // The waiting jobs and the running one are both checked, as a job that has just started may no
    // longer be among the waiting ones.
    EXPECT_TRUE(ws.current().queue->jobs.empty());
    EXPECT_FALSE(ws.current().queue->job_running);
    if (cancelled) {
      ws.press("tree-discard", "cancel");
      // Past the read's end, in real time.
      const auto past = std::chrono::steady_clock::now() + std::chrono::milliseconds(2500);
      // The condition is only the clock: 2.5 seconds are longer than the slowed read of 1.5. The
      // window keeps working meanwhile, so a late answer has its chance to reopen the dialog.
      ASSERT_TRUE(ws.wait_until([&] { return std::chrono::steady_clock::now() > past; }));
      EXPECT_FALSE(ws.tree().ask);
    } else {
      // Once the folder is listed, the question says how many files it checks.
      ASSERT_TRUE(ws.wait_until([&] {
        // The wait ends when the number of files is known or when the question has left the
        // checking state, so a quick read cannot make it hang.
        const auto* asked = ws.standing<asks::Discard>();
        const auto* still = asked ? std::get_if<asks::DiscardChecking>(&asked->seen) : nullptr;
        return !still || still->files;
      }));
      // The read may have ended between the wait and this line, so the text with the count is
      // checked only while the dialog is still checking.
      if (const auto* still = std::get_if<asks::DiscardChecking>(&ws.standing<asks::Discard>()->seen)) {
        // new/ holds one file in this repository, which also brings the singular wording below.
        EXPECT_EQ(still->files, std::optional<std::size_t>(1));
        EXPECT_TRUE(ws.shows("Checking the file in new/… Discard is ready once it is read."));
      }
      ASSERT_TRUE(ws.wait_until([&] {
        const auto* asked = ws.standing<asks::Discard>();
        return asked && !std::holds_alternative<asks::DiscardChecking>(asked->seen);
      }));
      // For an untracked folder the finished read is a list of what would be deleted, the same
      // type that the clean dialog shows.
      EXPECT_TRUE(std::holds_alternative<recover::CleanPreview>(ws.standing<asks::Discard>()->seen));
      // The question is dropped without an answer, so the second round starts with an empty slot
      // and an untouched folder.
      ws.act([](Ruvo& state, TreeContext&) { state.ask.reset(); });
    }
    EXPECT_TRUE(fs::exists(repo.dir() / "new" / "f.txt"));
  }
  // A large folder's question, listed and still reading its states, says how many files it checks.
  ws.act([](Ruvo& state, TreeContext& cx) {
    // The state is made by hand with its count already known, so the plural text can be checked
    // without a folder of that size.
    asks::open_ask(state, asks::Discard{asks::JobFiles{"new/", true}, 1, asks::DiscardChecking{200000}}, cx);
  });
  EXPECT_TRUE(ws.shows("Checking 200000 files in new/… Discard is ready once every file is read."));
}

TEST_F(DiscardDialog, AFileEditedWhileTheQuestionStoodIsNotDiscarded) {
  ask("a.txt", ChangeSection::Unstaged);
  ASSERT_TRUE(ws.standing<asks::Discard>());
  EXPECT_TRUE(ws.shows("The file goes back to its staged or committed content. This cannot be undone."));
  repo.write("a.txt", "owt\n");  // the same size, a moment later
  // The capture has to be in place before the press, since the refusal is logged while the job
  // runs.
  ulvo_test::LogCapture log;
  ws.press("tree-discard", "confirm");
  ASSERT_TRUE(ws.wait_until([&] { return !ws.current().queue->job_running; }));
  // The program's own refusal, told and logged as such: git never ran.
  EXPECT_THAT(ws.toasts(), ElementsAre("Nothing was done: a.txt changed since the question; nothing was discarded"));
  EXPECT_THAT(log.messages(), ::testing::Contains("tree: Nothing was done: a.txt changed since the question; nothing was discarded"));
  EXPECT_THAT(log.messages(), ::testing::Not(::testing::Contains(::testing::HasSubstr("Git failed"))));
  // The later edit is kept: neither the text the question was asked about nor the committed one
  // came back.
  EXPECT_EQ(repo.read("a.txt"), "owt\n");

  // A new question looks at the file as it is now. Nothing has changed since then, so this time
  // the discard goes through and the committed text returns.
  ask("a.txt", ChangeSection::Unstaged);
  ws.press("tree-discard", "confirm");
  ASSERT_TRUE(ws.wait_until([&] { return !ws.current().queue->job_running; }));
  EXPECT_EQ(repo.read("a.txt"), "one\n");
}

TEST_F(DiscardDialog, AnUntrackedFolderShowsWhatItHoldsAndOnlyThatGoes) {
  ask("new/", ChangeSection::Untracked);
  const auto* discard = ws.standing<asks::Discard>();
  ASSERT_TRUE(discard);
  const auto* listed = std::get_if<recover::CleanPreview>(&discard->seen);
  ASSERT_TRUE(listed);
  // Seven files f1 to f7 and new/deep/g.txt make eight. The message names the first five and sums
  // up the rest as 8 - 5 = 3 more.
  EXPECT_EQ(listed->files.size(), 8u);
  EXPECT_TRUE(ws.shows("new/ and the 8 files in it will be deleted. Git does not track them, so they cannot be "
                       "restored:\nnew/deep/g.txt\nnew/f1.txt\nnew/f2.txt\nnew/f3.txt\nnew/f4.txt\n…and 3 more"));
  // Both files are made after the list was read, one beside the listed files and one in the
  // subfolder. Removing the folder as a whole would take them along.
  repo.write("new/later.txt", "made after the question\n");
  repo.write("new/deep/later.txt", "this one too\n");
  ws.press("tree-discard", "confirm");
  ASSERT_TRUE(ws.wait_until([&] { return !ws.current().queue->job_running; }));
  EXPECT_FALSE(ws.tree().ask) << "no failure";
  EXPECT_TRUE(ws.toasts().empty());
  // A directory walk has no fixed order, so the paths are sorted before they are compared. Folders
  // are left out of the list.
  std::vector<std::string> left;
  for (const auto& entry : fs::recursive_directory_iterator(repo / "new")) {
    if (entry.is_regular_file()) left.push_back(fs::relative(entry.path(), repo.dir()).string());
  }
  std::sort(left.begin(), left.end());
  // new/deep stays although its listed file g.txt is gone, because it now holds a file that the
  // question never showed.
  EXPECT_THAT(left, ElementsAre("new/deep/later.txt", "new/later.txt"));
}

// The folder's files are looked at when the question opens, as a single file is: one rewritten
// while it stands keeps the whole folder.
TEST_F(DiscardDialog, AnUntrackedFolderWithAFileRewrittenWhileTheQuestionStoodIsKeptWhole) {
  ask("new/", ChangeSection::Untracked);
  ASSERT_TRUE(ws.standing<asks::Discard>());
  repo.write("new/f1.txt", "y\n");  // the same size
  ws.press("tree-discard", "confirm");
  ASSERT_TRUE(ws.wait_until([&] { return !ws.current().queue->job_running; }));
  // For the folder the refusal comes as a failure dialog, where the single file in the test above
  // got a toast.
  ASSERT_TRUE(ws.tree().ask);
  const auto* failed = std::get_if<asks::Failed>(&*ws.tree().ask);
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->message, "new/f1.txt changed since the question; nothing was discarded");
  EXPECT_EQ(repo.read("new/f1.txt"), "y\n");
  // The files that did not change are still there too, so the refusal comes before the first
  // deletion and not halfway through.
  EXPECT_EQ(repo.read("new/f7.txt"), "x\n");
  EXPECT_EQ(repo.read("new/deep/g.txt"), "g\n");
}

// The lock is made and taken away by the test itself, which plays the part of the other Git.
TEST(LockDialog, AHeldIndexLockAsksToRetryAndRetryRunsTheSameJobOnce) {
  DialogWindow ws;
  TestRepo repo;
  repo.commit_file("a.txt", "a\n", "base");
  repo.branch("topic");
  ws.open({repo.dir().string()});
  // Git takes the mere presence of this file as a held lock, so an empty one is enough. It is
  // written after the repository is opened, so that only the switch meets it.
  repo.write(".git/index.lock", "");
  ws.forget_runs();
  ws.act([](Ruvo& state, TreeContext& cx) { moves::switch_branch(state, "topic", false, cx); });
  const auto* locked = ws.standing<asks::Locked>();
  ASSERT_TRUE(locked);
  // The dialog keeps the id of its repository, 1 for the first one opened.
  EXPECT_EQ(locked->repo, 1u);
  EXPECT_THAT(locked->detail, HasSubstr("index.lock"));
  EXPECT_TRUE(ws.shows("Another Git is at work"));
  EXPECT_TRUE(ws.shows("A lock file is in place. Wait for the other Git to finish, then retry. Ulvo never deletes lock "
                       "files.\n\n" +
                       locked->detail));
  EXPECT_TRUE(ws.shows("Retry"));
  EXPECT_THAT(ws.runs("switch"), ElementsAre("switch --end-of-options topic"));
  // The switch was tried and refused, so HEAD still names main while the dialog stands.
  EXPECT_EQ(repo.git_line({"symbolic-ref", "--short", "HEAD"}), "main");

  // The program leaves the lock alone, so a retry can succeed only after something else has
  // removed it.
  repo.remove(".git/index.lock");
  ws.press("tree-locked", "confirm");
  EXPECT_FALSE(ws.tree().ask);
  EXPECT_THAT(ws.runs("switch"), ElementsAre("switch --end-of-options topic"));
  // Retry carried out the job that the dialog was holding: the branch is now the one first asked
  // for, without a second request.
  EXPECT_EQ(repo.git_line({"symbolic-ref", "--short", "HEAD"}), "topic");
}

TEST(FormRender, TheNewTagFormWithItsTwoFields) {
  DialogWindow ws;
  TestRepo repo;
  repo.commit_file("a.txt", "a\n", "base");
  ws.open({repo.dir().string()});
  ws.act([&](Ruvo& state, TreeContext& cx) { open_tag_form(state, std::nullopt, ws.w->window(), cx); });
  // The text is typed before the render is saved, so the picture shows a filled and an empty field
  // together.
  ws.type(ws.standing<asks::NewTag>()->name, "v1.0");
  EXPECT_TRUE(ws.shows("New tag"));
  EXPECT_TRUE(ws.drawn("tree-form-cancel"));
  EXPECT_TRUE(ws.drawn("tree-form-go"));
  // The left edges are compared, so this checks the order on the screen and not the order in which
  // the buttons were built.
  EXPECT_LT(ws.w->bounds("tree-form-cancel").origin.x, ws.w->bounds("tree-form-go").origin.x) << "Cancel comes first";
  ws.save("tree-new-tag-form");
}

}  // namespace
}  // namespace ulvo_tree::tree
