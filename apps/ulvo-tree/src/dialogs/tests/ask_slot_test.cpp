// The dialog slot through the drawn window, over real repositories: dialogs from background work
// never replace one that stands, the user's own do; every close empties the slot; the held
// confirmations of an interrupted operation and of a worktree queue their command on Go, on the
// repository they were opened for.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "apps/ulvo-tree/src/dialogs/ask_forms.h"
#include "apps/ulvo-tree/src/dialogs/ask_slot.h"
#include "apps/ulvo-tree/src/dialogs/ref_commands.h"
#include "apps/ulvo-tree/src/tests/dialog_window.h"
#include "apps/ulvo-tree/src/tests/stopped_operations.h"
#include "apps/ulvo-tree/src/workspace/changes/recovering.h"
#include "apps/ulvo-tree/src/workspace/committing/commit_commands.h"
#include "apps/ulvo-tree/src/workspace/committing/committing_state.h"
#include "apps/ulvo-tree/src/workspace/opening.h"
#include "apps/ulvo-tree/src/workspace/places/places_state.h"
#include "libs/ulvo-base/text.h"
#include "libs/ulvo-ui/i18n.h"
#include "tests/support/git_repo.h"
#include "tests/support/log_capture.h"

namespace ulvo_tree::tree {
namespace {

using ::testing::ElementsAre;
using ulvo_gui::ElementId;
using ulvo_test::TestRepo;

// Makes a failure dialog from its two texts. The tests hand it to show_ask, which gives way to a
// standing dialog, or to open_ask, which replaces it.
asks::Ask failure(std::string title, std::string message) { return asks::Ask(asks::Failed{std::move(title), std::move(message)}); }

// One repository with a single commit stands under these tests, so the dialogs they build by hand
// carry the repository id 1.
class Slot : public ::testing::Test {
 protected:
  void SetUp() override {
    repo.commit_file("a.txt", "a\n", "base");
    ws.open({repo.dir().string()});
  }
  // Takes any callable with the state and its context, so that the tests can pass their lambdas
  // without naming a type.
  template <class F>
  void act(F fn) {
    ws.act([&](Ruvo& state, TreeContext& cx) { fn(state, cx); });
  }
  // The form's input is made for a window, so the drawn window has to be handed over with the
  // state.
  void open_branch_form_now() {
    act([&](Ruvo& state, TreeContext& cx) { open_branch_form(state, std::nullopt, ws.w->window(), cx); });
  }

  DialogWindow ws;
  TestRepo repo;
};

// Two results arrive while a form stands, and each goes its own way: the failure must still be
// told, while the chooser can be dropped.
TEST_F(Slot, BackgroundResultsNeverReplaceAStandingFormAndAFailureAmongThemIsAToast) {
  open_branch_form_now();
  ASSERT_TRUE(ws.standing<asks::NewBranch>());
  // The half-typed name is the proof that the form itself survives, and not just that some form of
  // the same kind stands.
  ws.type(ws.standing<asks::NewBranch>()->name, "half typed");
  ulvo_test::LogCapture log;
  act([](Ruvo& state, TreeContext& cx) {
    // Both results come in one update, so the second also meets the standing form and not a slot
    // that the first has taken.
    asks::show_ask(state, failure("Git did not do it", "no such remote"), cx);
    asks::show_ask(state, asks::Ask(asks::Choose{asks::ChoosePurpose::PushTarget, "main", {"origin"}, "t", 1}), cx);
  });
  ASSERT_TRUE(ws.standing<asks::NewBranch>());
  EXPECT_EQ(ws.standing<asks::NewBranch>()->name.read(ws.app()).text, "half typed");
  EXPECT_TRUE(ws.drawn("tree-new-branch"));
  // The failure's title and message are joined by a colon to make the toast.
  EXPECT_THAT(ws.toasts(), ElementsAre("Git did not do it: no such remote"));
  // Only the chooser leaves this line. The failure was shown as a toast, so it does not count as
  // dropped.
  EXPECT_THAT(log.messages(std::string(asks::kAsksLogTarget)), ElementsAre("tree: a later dialog stands; read dropped"));
}

// Failures do not replace each other either: the first stays until it is answered, and the second
// becomes a toast.
TEST_F(Slot, AFailureWhileAFailureAlertStandsIsAToast) {
  act([](Ruvo& state, TreeContext& cx) { asks::show_ask(state, failure("first", "one"), cx); });
  ASSERT_TRUE(ws.drawn("tree-failed"));
  act([](Ruvo& state, TreeContext& cx) { asks::show_ask(state, failure("second", "two"), cx); });
  // Title and toast together show that the two failures did not swap places.
  EXPECT_EQ(ws.standing<asks::Failed>()->title, "first");
  EXPECT_THAT(ws.toasts(), ElementsAre("second: two"));

  // OK closes it and does nothing else.
  ws.forget_runs();
  EXPECT_TRUE(ws.shows("one"));
  ws.press("tree-failed", "ok");
  EXPECT_FALSE(ws.tree().ask);
  EXPECT_FALSE(ws.drawn("tree-failed"));
  // An alert holds no job, so its button must not start any git command.
  EXPECT_TRUE(ws.runs("").empty());
}

// Dialogs opened by the user go through the other way into the slot, which replaces whatever
// stands there without asking.
TEST_F(Slot, TheUsersOwnDialogReplacesTheStandingOne) {
  act([](Ruvo& state, TreeContext& cx) { recovering::open_clean(state, cx); });
  ASSERT_TRUE(ws.standing<asks::Clean>());
  open_branch_form_now();
  EXPECT_TRUE(ws.standing<asks::NewBranch>());
  // The slot holds one dialog, so the old one has to be gone from the drawing as well as from the
  // state.
  EXPECT_FALSE(ws.drawn("tree-clean"));
  EXPECT_TRUE(ws.drawn("tree-new-branch"));

  // A form replaces a held confirmation too, and its job goes with it.
  act([](Ruvo& state, TreeContext& cx) { moves::delete_branch(state, "main", false, cx); });
  ASSERT_TRUE(ws.standing<asks::Confirm>());
  ws.forget_runs();
  open_branch_form_now();
  EXPECT_TRUE(ws.standing<asks::NewBranch>());
  // Replacing the confirmation counted neither as a yes nor as a delayed one: no branch command
  // ran.
  EXPECT_TRUE(ws.runs("branch").empty());
}

// Each case pairs a way to open a dialog with a way to leave it, and the same checks then run for
// all of them.
TEST_F(Slot, EveryCloseEmptiesTheSlotAndRunsNothing) {
  struct Case {
    std::string what;
    std::function<void(Ruvo&, TreeContext&)> open;
    std::function<void()> close;
  };
  ulvo_gui::Window& window = ws.w->window();
  // Makes a closure that clicks later. The id is copied into it because the parameter is gone by
  // the time the closure runs.
  auto click = [&](ElementId id) { return [&, id] { ws.click(id); }; };
  // The tag v1 does not exist in this repository. That does no harm, as these dialogs are closed
  // before any of their commands could run.
  const std::vector<Case> cases{
      {"the form's Cancel", [&](Ruvo& t, TreeContext& cx) { open_stash_form(t, window, cx); }, click("tree-form-cancel")},
      {"Escape in a form", [&](Ruvo& t, TreeContext& cx) { open_stash_form(t, window, cx); }, [&] { ws.keys("escape"); }},
      {"a confirmation's Cancel", [](Ruvo& t, TreeContext& cx) { moves::confirm_delete_tag(t, "v1", cx); },
       click(ElementId(ElementId("tree-confirm"), "cancel"))},
      {"the identity dialog's Cancel", [&](Ruvo& t, TreeContext& cx) { committing::open_identity_dialog(t, window, cx); },
       click("tree-identity-cancel")},
      {"the clean dialog's Cancel", [](Ruvo& t, TreeContext& cx) { recovering::open_clean(t, cx); }, click("tree-clean-cancel")},
      {"the chooser's Cancel",
       [](Ruvo& t, TreeContext& cx) {
         asks::open_ask(t, asks::Ask(asks::Choose{asks::ChoosePurpose::PushTarget, "main", {"origin"}, "Where?", 1}), cx);
       },
       click("tree-choose-cancel")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ws.act(c.open);
    ASSERT_TRUE(ws.tree().ask);
    // Opening a dialog may itself run git to read something, so those runs are dropped before the
    // close is tried.
    ws.forget_runs();
    c.close();
    EXPECT_FALSE(ws.tree().ask);
    // Other git runs are let through, as the program may read the repository at the same time.
    // Only the commands that these dialogs could have queued are refused.
    for (const auto& run : ws.runs("")) {
      EXPECT_FALSE(run.starts_with("tag") || run.starts_with("stash push") || run.starts_with("push")) << run;
    }
  }
}

// Every kind of dialog over the whole window takes the window's close key as its Escape: the
// dialog goes, the repository under it stays; and closing a repository takes its dialog along.
TEST(CloseKey, UnderEveryDialogItClosesOnlyTheDialogAndADialogGoesWithItsRepository) {
  Workspace ws;
  TestRepo a, b;
  a.commit_file("a.txt", "a\n", "base");
  b.commit_file("b.txt", "b\n", "base");
  ws.open({a.dir().string(), b.dir().string()});
  // The repository opened last is the current one, which is why the dialogs in the table carry the
  // id 2.
  ASSERT_EQ(ws.tree().current, std::optional<RepoId>(2));
  const job::Job job = job::GitJob{{"tag", "-d", "v1"}};
  using Make = std::function<asks::Ask(TreeContext&)>;
  ulvo_gui::Window& window = ws.w->window();
  // Form inputs need a context to be created, so each maker below gets one and builds its dialog
  // inside the update.
  auto input = [&window](TreeContext& cx) { return new_form_input("", "tree.commit.subject", window, cx); };
  // The dialogs are put together by hand with made-up contents. This brings up kinds that would
  // otherwise need a failed save, a held lock or a remote.
  const std::vector<std::pair<std::string, Make>> kinds{
      {"clone", [&](TreeContext& cx) { return asks::Ask(asks::Clone{input(cx)}); }},
      {"discard", [](TreeContext&) { return asks::Ask(asks::Discard{{"u.txt", true}, 2, job::FileState{}}); }},
      {"failure", [](TreeContext&) { return asks::Ask(asks::Failed{"It failed", "why"}); }},
      {"confirmation", [&](TreeContext&) { return asks::Ask(asks::Confirm{job, "Delete?", "v1 goes.", "Delete", 2}); }},
      {"new branch", [&](TreeContext& cx) { return asks::Ask(asks::NewBranch{std::nullopt, input(cx), 2, true}); }},
      {"new tag", [&](TreeContext& cx) { return asks::Ask(asks::NewTag{std::nullopt, input(cx), input(cx), 2}); }},
      {"rename", [&](TreeContext& cx) { return asks::Ask(asks::Rename{"main", input(cx), 2}); }},
      {"identity", [&](TreeContext& cx) { return asks::Ask(asks::Identity{input(cx), input(cx), 2, false}); }},
      {"stash", [&](TreeContext& cx) { return asks::Ask(asks::Stash{input(cx), 2, false}); }},
      {"remote", [&](TreeContext& cx) { return asks::Ask(asks::Remote{std::nullopt, input(cx), input(cx), 2}); }},
      {"worktree", [&](TreeContext& cx) { return asks::Ask(asks::Worktree{"/tmp/w", input(cx), 2, true}); }},
      {"force push", [](TreeContext&) { return asks::Ask(asks::ForcePush{network::PushPreview{}, 2}); }},
      {"chooser", [](TreeContext&) { return asks::Ask(asks::Choose{asks::ChoosePurpose::PushTarget, "main", {"origin"}, "Where?", 2}); }},
      {"clean", [](TreeContext&) { return asks::Ask(asks::Clean{asks::CleanReading{}, 2, false}); }},
      {"move branch", [](TreeContext&) { return asks::Ask(asks::MoveBranch{recover::MovePreview{}, 2}); }},
      {"lock", [&](TreeContext&) { return asks::Ask(asks::Locked{job, "index.lock exists", 2, {}}); }},
      {"drafts unkept", [](TreeContext&) { return asks::Ask(asks::Unkept{"No space left on device", std::nullopt}); }},
  };
  for (const auto& [kind, make] : kinds) {
    SCOPED_TRACE(kind);
    ws.act([&](Ruvo& state, TreeContext& cx) { asks::open_ask(state, make(cx), cx); });
    ASSERT_TRUE(ws.tree().ask);
    // The key goes to the drawn window as a user's press would, so it passes through whatever the
    // standing dialog does with keys.
    ws.w->input.keystrokes("secondary-w");
    ws.settle();
    EXPECT_FALSE(ws.tree().ask);
    // Both tabs have to be there after each round. If the key went through to the repository, one
    // would be missing.
    EXPECT_EQ(ws.tabs().size(), 2u);
  }
  EXPECT_TRUE(ws.toasts().empty());
  // With no dialog the key closes the repository, and a dialog of a repository closed otherwise
  // goes with it.
  ws.w->input.keystrokes("secondary-w");
  ws.settle();
  // The current repository, number 2, is closed, and number 1 is left for the last step.
  EXPECT_EQ(ws.tabs().size(), 1u);
  // The dialog is opened and its repository closed in a single update, so the slot has to be
  // emptied by the closing itself and not by a later draw or key.
  ws.act([&](Ruvo& state, TreeContext& cx) {
    asks::open_ask(state, asks::Ask(asks::Stash{input(cx), 1, false}), cx);
    close_repo(state, 1, cx);
  });
  EXPECT_FALSE(ws.tree().ask);
}

// A click on the menu bar, or anywhere on the scrim, while a form stands keeps the form and what
// was typed in it: nothing typed goes by a stray click.
TEST(MenuBarClick, AFormAndItsTypedTextStayWhenTheMenuBarOrTheScrimIsClicked) {
  Workspace ws;
  TestRepo repo;
  repo.commit_file("a.txt", "a\n", "base");
  ws.open({repo.dir().string()});
  // Each point gets a form of its own, so a form lost at one point does not spoil the check at the
  // next.
  for (const ulvo_gui::Point at : {ulvo_gui::Point{150, 50}, ulvo_gui::Point{40, 50}, ulvo_gui::Point{900, 600}}) {
    SCOPED_TRACE(fmt::format("{},{}", at.x, at.y));
    ws.act([&](Ruvo& state, TreeContext& cx) { open_stash_form(state, ws.w->window(), cx); });
    const auto* form = std::get_if<asks::Stash>(&*ws.tree().ask);
    ASSERT_TRUE(form);
    // The text is set through the input itself, which does not depend on the keyboard focus being
    // in the field.
    ws.act([&](Ruvo&, TreeContext& cx) {
      form->message.update(cx.app(), [](text::TextInput& input, text::TextInputContext& icx) {
        text::text_input_set_text(input, "half a message", icx);
      });
    });
    ws.w->input.click(at);
    ws.settle();
    // The slot is checked first because reading the kind of an empty one would be undefined.
    ASSERT_TRUE(ws.tree().ask && std::holds_alternative<asks::Stash>(*ws.tree().ask));
    EXPECT_EQ(std::get<asks::Stash>(*ws.tree().ask).message.read(ws.app()).text, "half a message");
    // The form is removed directly, as the next round opens a new one with an empty message.
    ws.act([](Ruvo& state, TreeContext&) { state.ask.reset(); });
  }
}

// A click can reach a box that is still on the screen although its dialog has left the state. The
// callback then has to find that the slot no longer holds its dialog.
TEST_F(Slot, ACheckBoxOfADialogThatWasReplacedChangesNothing) {
  act([&](Ruvo& state, TreeContext& cx) { open_stash_form(state, ws.w->window(), cx); });
  ASSERT_TRUE(ws.drawn("tree-stash-untracked"));
  // The click reaches the box drawn for the stash form after a failure alert took the slot.
  ws.main->tree.update(ws.app(), [&](Ruvo& state, TreeContext& cx) { asks::open_ask(state, failure("standing", "alert"), cx); });
  ws.w->input.click("tree-stash-untracked");
  ws.settle();
  ASSERT_TRUE(ws.standing<asks::Failed>());
  EXPECT_EQ(ws.standing<asks::Failed>()->title, "standing");

  // A box writes the flag of its own dialog.
  const fs::path folder = repo.dir().parent_path() / "elsewhere";
  ws.main->tree.update(ws.app(), [&](Ruvo& state, TreeContext& cx) {
    asks::open_ask(state, asks::Ask(asks::Worktree{folder, new_form_input("", "tree.worktree.branch", ws.w->window(), cx), 1, true}),
             cx);
  });
  ws.settle();
  // The box starts out ticked, since the form was opened with the flag set to true, so one click
  // has to turn it off.
  ws.click("tree-worktree-new");
  ASSERT_TRUE(ws.standing<asks::Worktree>());
  EXPECT_FALSE(ws.standing<asks::Worktree>()->new_branch);
}

// The rebase is a real one, stopped by a helper before the window opens, so the effect of the skip
// can be read from the repository.
TEST(OperationEnds, SkipOnARebaseQueuesRebaseSkip) {
  DialogWindow ws;
  TestRepo repo;
  stop_a_rebase(repo);
  ws.open({repo.dir().string()});
  ws.act([](Ruvo& state, TreeContext& cx) { asks::confirm_skip(ops::OperationKind::Rebase, state, cx); });
  const auto* confirm = ws.standing<asks::Confirm>();
  ASSERT_TRUE(confirm);
  EXPECT_EQ(confirm->title, "Skip this commit in the rebase?");
  EXPECT_EQ(confirm->message, "The commit being applied is left out, with any resolution made for it.");
  EXPECT_TRUE(ws.shows("Skip"));
  ws.forget_runs();
  ws.press("tree-confirm", "confirm");
  EXPECT_FALSE(ws.tree().ask);
  EXPECT_THAT(ws.runs("rebase"), ElementsAre("rebase --skip"));
  // During a rebase HEAD is detached. That it names topic again means the rebase ran to its end
  // after the skip.
  EXPECT_EQ(repo.git_line({"symbolic-ref", "--short", "HEAD"}), "topic");
  // The file has main's text because the commit that would have changed it was left out.
  EXPECT_EQ(repo.read("a.txt"), "main\n");
}

// The texts speak of a patch application, while the command uses git's own word, am. The test ties
// the two together.
TEST(OperationEnds, AbortOfAPatchApplicationNamesItAndQueuesAmAbort) {
  DialogWindow ws;
  TestRepo repo;
  // The helper returns the commit that HEAD has to be back on after the abort.
  const std::string before = stop_a_patch_application(repo);
  ws.open({repo.dir().string()});

  ws.act([](Ruvo& state, TreeContext& cx) { asks::confirm_abort(ops::OperationKind::Am, state, cx); });
  const auto* confirm = ws.standing<asks::Confirm>();
  ASSERT_TRUE(confirm);
  EXPECT_EQ(confirm->title, "Abort the patch application?");
  EXPECT_EQ(confirm->message,
            "The work tree goes back to before the patch application began; resolutions made so far are lost.");
  EXPECT_EQ(confirm->go, "Abort");
  EXPECT_TRUE(ws.shows("Abort the patch application?"));
  ws.forget_runs();
  ws.press("tree-confirm", "confirm");
  EXPECT_THAT(ws.runs("am"), ElementsAre("am --abort"));
  EXPECT_EQ(repo.head(), before);
  // git am keeps its progress in this folder, so its absence shows that the operation is over and
  // not just that HEAD is right.
  EXPECT_FALSE(fs::exists(repo / ".git" / "rebase-apply"));
}

// Nothing is confirmed here. Title and command are read from the held dialog, so the repository
// needs no stopped operation for any of the kinds.
TEST(OperationEnds, EachOperationIsNamedAndEndedByItsGitWord) {
  struct Case {
    ops::OperationKind kind;
    std::string skip_title, abort_title, skip_word, abort_word;
  };
  const std::vector<Case> cases{
      {ops::OperationKind::Merge, "Skip this commit in the merge?", "Abort the merge?", "merge --skip", "merge --abort"},
      {ops::OperationKind::Rebase, "Skip this commit in the rebase?", "Abort the rebase?", "rebase --skip", "rebase --abort"},
      {ops::OperationKind::CherryPick, "Skip this commit in the cherry-pick?", "Abort the cherry-pick?",
       "cherry-pick --skip", "cherry-pick --abort"},
      {ops::OperationKind::Revert, "Skip this commit in the revert?", "Abort the revert?", "revert --skip",
       "revert --abort"},
      {ops::OperationKind::Am, "Skip this commit in the patch application?", "Abort the patch application?",
       "am --skip", "am --abort"},
  };
  Workspace ws;
  TestRepo repo;
  repo.commit_file("a.txt", "a\n", "base");
  ws.open({repo.dir().string()});
  // Gives the title and the first two arguments of the held job, for example "rebase --skip". It
  // throws if the slot is empty or holds another kind of dialog or job.
  auto held = [&]() {
    const asks::Confirm& confirm = std::get<asks::Confirm>(*ws.tree().ask);
    const auto& args = std::get<job::GitJob>(confirm.job).args;
    return std::pair(confirm.title, args.at(0) + " " + args.at(1));
  };
  for (const auto& c : cases) {
    ws.act([&](Ruvo& state, TreeContext& cx) { asks::confirm_skip(c.kind, state, cx); });
    EXPECT_EQ(held(), std::pair(c.skip_title, c.skip_word));
    // The abort question is opened while the skip question still stands. It replaces it, so no
    // close is needed in between.
    ws.act([&](Ruvo& state, TreeContext& cx) { asks::confirm_abort(c.kind, state, cx); });
    EXPECT_EQ(held(), std::pair(c.abort_title, c.abort_word));
  }
}

// A confirmation never outlives its repository: closing the repository takes it along, and
// nothing is queued.
TEST(OperationEnds, ClosingTheRepositoryTakesItsConfirmationAlongAndQueuesNothing) {
  DialogWindow ws;
  TestRepo repo, other;
  repo.commit_file("a.txt", "a\n", "base");
  other.commit_file("b.txt", "b\n", "base");
  ws.open({repo.dir().string(), other.dir().string()});
  // All three steps happen in one update, so the confirmation is gone before the window has drawn
  // it even once.
  ws.act([](Ruvo& state, TreeContext& cx) {
    // The second repository is current after opening, so the first has to be chosen for the
    // question to belong to it.
    switch_repo(state, 1, cx);
    asks::confirm_abort(ops::OperationKind::Merge, state, cx);
    close_repo(state, 1, cx);
  });
  EXPECT_FALSE(ws.tree().ask);
  EXPECT_FALSE(ws.drawn(ulvo_gui::ElementId("tree-confirm")));
  EXPECT_TRUE(ws.runs("merge").empty());
  EXPECT_TRUE(ws.toasts().empty());
}

// Both repositories have a tag of the same name. Deleting it in the wrong one would therefore
// succeed, and only the checks at the end would tell.
TEST(OperationEnds, GoActsOnTheRepositoryTheDialogWasOpenedFor) {
  DialogWindow ws;
  TestRepo repo, other;
  repo.commit_file("a.txt", "a\n", "base");
  repo.git({"tag", "v1"});
  other.commit_file("b.txt", "b\n", "base");
  other.git({"tag", "v1"});
  ws.open({repo.dir().string(), other.dir().string()});
  // The question is opened for repository 1, and the user then moves on to repository 2 while it
  // stands. Go must follow the dialog and not the current tab.
  ws.act([](Ruvo& state, TreeContext& cx) {
    switch_repo(state, 1, cx);
    moves::confirm_delete_tag(state, "v1", cx);
    switch_repo(state, 2, cx);
  });
  ws.press("tree-confirm", "confirm");
  // rev-parse with --verify fails for a ref that does not exist, so a non-zero code means the tag
  // was deleted here, and 0 below means it was kept there.
  EXPECT_NE(repo.git_result({"rev-parse", "-q", "--verify", "refs/tags/v1"}).exit_code, 0);
  EXPECT_EQ(other.git_result({"rev-parse", "-q", "--verify", "refs/tags/v1"}).exit_code, 0);
}

TEST(RemoveWorktree, AFolderWhoseNameIsNotUtf8IsRemovedByItsOwnBytes) {
  DialogWindow ws;
  TestRepo repo;
  repo.commit_file("a.txt", "a\n", "base");
  // The byte 0xFF cannot occur in UTF-8, so this name cannot be turned into text and back without
  // loss.
  const fs::path folder = repo.dir().parent_path() / "wt-\xff-x";
  repo.git({"worktree", "add", "-q", "--detach", folder.string()});
  ASSERT_TRUE(fs::exists(folder));
  ws.open({repo.dir().string()});
  ws.act([&](Ruvo& state, TreeContext& cx) { asks::confirm_remove_worktree(folder, state, cx); });
  const auto* confirm = ws.standing<asks::Confirm>();
  ASSERT_TRUE(confirm);
  EXPECT_EQ(confirm->title, "Remove the worktree " + ulvo_base::utf8_lossy(folder.native()) + "?");
  // These three bytes are U+FFFD in UTF-8. The title can thus be drawn, but it no longer names the
  // folder on disk.
  EXPECT_NE(confirm->title.find("\xEF\xBF\xBD"), std::string::npos) << "the title shows the replacement character";
  // The command gets the path's own bytes and not the title's text, with which git would look for
  // a folder that does not exist. The -- keeps the path from being read as an option.
  EXPECT_EQ(std::get<job::GitJob>(confirm->job).args,
            (std::vector<std::string>{"worktree", "remove", "--", folder.native()}));
  ws.press("tree-confirm", "confirm");
  EXPECT_FALSE(ws.tree().ask) << "no failure dialog";
  EXPECT_FALSE(fs::exists(folder));
}

// A confirmation finds its texts by putting .title, .message and .go after a prefix, so one
// missing entry in either catalogue would show only when that dialog opens.
TEST(ConfirmationTexts, EveryPrefixReadsItsThreeTextsInBothLanguages) {
  Workspace ws;
  ws.open();
  for (std::string_view prefix : {"tree.rebase", "tree.delete_branch", "tree.force_delete", "tree.delete_tag",
                                  "tree.remote.remove", "tree.worktree.remove", "tree.skip", "tree.abort",
                                  "tree.stash.drop"}) {
    SCOPED_TRACE(prefix);
    for (std::string_view locale : {"en-US", "zh-CN"}) {
      ulvo_ui::i18n::install_catalogs(locale, ws.app());
      const std::string title = ulvo_ui::i18n::tr(ws.app(), fmt::format("{}.title", prefix), {{"name", "NAME"}});
      const std::string message = ulvo_ui::i18n::tr(ws.app(), fmt::format("{}.message", prefix), {{"name", "NAME"}});
      const std::string go = ulvo_ui::i18n::tr(ws.app(), fmt::format("{}.go", prefix));
      // The title has to take in the name, so that the user sees what is about to be changed. The
      // message is free to leave it out.
      EXPECT_NE(title.find("NAME"), std::string::npos) << title;
      // A text that still starts with "tree." is the key itself and not a translation.
      EXPECT_FALSE(message.starts_with("tree.")) << message;
      EXPECT_FALSE(go.empty() || go.starts_with("tree.")) << go;
    }
  }
}

// The remove confirmations as the places pane opens them: the dialog's three texts in each
// catalogue, with the remote's name or the worktree's path filled in.
TEST(ConfirmationTexts, TheRemoveConfirmationsShowTheirTextsInBothLanguages) {
  struct Row {
    std::string locale;
    bool worktree;  // else the remote
    std::string title, message, go;
  };
  DialogWindow ws;
  TestRepo repo;
  repo.commit_file("a.txt", "a\n", "base");
  const fs::path folder = repo.dir().parent_path() / "side-tree";
  // The address is only written to the configuration. Nothing in this test contacts it.
  repo.git({"remote", "add", "origin", "https://example.org/lantern.git"});
  repo.git({"worktree", "add", "-q", "--detach", folder.string()});
  ws.open({repo.dir().string()});
  const std::string where = folder.string();
  const std::vector<Row> rows{
      {"en-US", false, "Remove the remote origin?", "Its remote branches go too. The remote itself is not touched.", "Remove"},
      {"en-US", true, "Remove the worktree " + where + "?", "Its folder is deleted. Git refuses if it holds changes.", "Remove"},
      {"zh-CN", false, "移除远程仓库 origin？", "它的远程分支也会一并移除。远程仓库本身不受影响。", "移除"},
      {"zh-CN", true, "移除工作树 " + where + "？", "它的文件夹会被删除。如果其中有改动，Git 会拒绝。", "移除"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.locale + (row.worktree ? " worktree" : " remote"));
    // The catalogue is changed before the dialog opens, because the confirmation keeps finished
    // texts and would not follow a later change of language.
    ulvo_ui::i18n::install_catalogs(row.locale, ws.app());
    ws.act([&](Ruvo& state, TreeContext& cx) {
      if (row.worktree) asks::confirm_remove_worktree(folder, state, cx);
      else moves::confirm_remove_remote(state, "origin", cx);
    });
    const auto* confirm = ws.standing<asks::Confirm>();
    ASSERT_TRUE(confirm);
    EXPECT_EQ(confirm->title, row.title);
    EXPECT_EQ(confirm->message, row.message);
    EXPECT_EQ(confirm->go, row.go);
    // The stored text alone would not prove that it is drawn, so the button is also looked up by
    // its accessible name.
    EXPECT_TRUE(ws.w->accessible_named(row.go)) << "the dialog's button is drawn with its text";
    // Escape leaves the dialog without its Go, so the remote and the worktree are still there for
    // the rows that follow.
    ws.keys("escape");
    ASSERT_FALSE(ws.tree().ask);
  }
  EXPECT_EQ(repo.git_line({"remote"}), "origin") << "nothing was removed";
  EXPECT_TRUE(fs::exists(folder));
}

}  // namespace
}  // namespace ulvo_tree::tree
