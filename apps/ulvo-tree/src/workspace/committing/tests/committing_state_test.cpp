// Commits, amend, the commit identity and the change rows' actions of the workspace in its main
// window, over real repositories.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "apps/ulvo-tree/src/tests/workspace_window.h"
#include "apps/ulvo-tree/src/workspace/changes/change_actions.h"
#include "apps/ulvo-tree/src/workspace/changes/shown_records.h"
#include "apps/ulvo-tree/src/workspace/committing/commit_commands.h"
#include "apps/ulvo-tree/src/workspace/committing/commit_draft.h"
#include "apps/ulvo-tree/src/workspace/committing/committing_state.h"
#include "apps/ulvo-tree/src/workspace/file_view/look_records.h"
#include "apps/ulvo-tree/src/workspace/file_view/look_state.h"
#include "apps/ulvo-tree/src/workspace/opening.h"
#include "apps/ulvo-tree/src/workspace/queue.h"
#include "apps/ulvo-tree/src/workspace/refresh.h"
#include "tests/support/git_repo.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_env.h"

namespace ulvo_tree::tree {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ulvo_test::TestRepo;
namespace text = ulvo_components::forms::text;

// Replaces the whole text through the input's own state, with no key events and no settling, so it
// can also be called inside an act callback.
void type(const asks::Input& input, const std::string& value, ulvo_gui::App& app) {
  input.update(app, [&](text::TextInput& state, text::TextInputContext& cx) { text::text_input_set_text(state, value, cx); });
}

// The workspace with its commit inputs.
class Committing : public Workspace {
 public:
  std::string subject() { return tree().commit_subject.read(app()).text; }
  std::string body() { return tree().commit_body.read(app()).text; }
  // Both inputs are replaced, so an empty argument clears what that input held.
  void draft(const std::string& subject_text, const std::string& body_text) {
    type(tree().commit_subject, subject_text, app());
    type(tree().commit_body, body_text, app());
    settle();
  }
  // Null while no dialog is open or another kind is. The pointer goes into `tree().ask`, so it has
  // to be fetched again once an action may have closed or replaced the dialog.
  const asks::Identity* identity_dialog() {
    return tree().ask ? std::get_if<asks::Identity>(&*tree().ask) : nullptr;
  }
};

// A repository with one commit and a staged change.
struct Staged {
  TestRepo repo;
  // The first commit gives HEAD something to point at, and the staged change on top gives a plain
  // commit something to record.
  Staged() {
    repo.commit_file("f.txt", "base\n", "base");
    repo.write("f.txt", "changed\n");
    repo.git({"add", "f.txt"});
  }
};

TEST(Commits, TheInputsBecomeOneTrimmedMessageAndAreEmptiedOnceItIsCommitted) {
  Committing ws;
  Staged staged;
  ws.open({staged.repo.dir().string()});
  // Each input is trimmed by itself, to "Fix" and "Body", and one empty line joins them:
  // "Fix\n\nBody".
  ws.draft("  Fix  ", "\n\nBody\n\n");
  // Capturing starts after the repository is opened and the draft typed, so the exact match below
  // covers what the commit itself logs.
  ulvo_test::LogCapture log;
  ws.act([](Ruvo& state, TreeContext& cx) { committing::commit_inputs(state, cx); });
  EXPECT_EQ(staged.repo.git_line({"log", "-1", "--format=%B"}), "Fix\n\nBody");
  EXPECT_THAT(log.messages(committing::kCommittingLogTarget), ElementsAre("tree: commit asked, amend false"));
  EXPECT_EQ(ws.subject(), "");
  EXPECT_EQ(ws.body(), "");
  EXPECT_FALSE(ws.tree().ask);
}

TEST(Commits, TextTypedAfterTheCommitWasAskedForStays) {
  Committing ws;
  Staged staged;
  ws.open({staged.repo.dir().string()});
  ws.draft("First", "");
  ws.act([](Ruvo& state, TreeContext& cx) {
    committing::commit_inputs(state, cx);
    // Typed in the same callback as the ask, before the commit's result is handled. The commit has
    // already taken "First"; the inputs no longer match it when it ends, so they must not be
    // emptied.
    type(state.commit_subject, "First, edited", cx.app());
  });
  EXPECT_EQ(staged.repo.git_line({"log", "-1", "--format=%s"}), "First");
  EXPECT_EQ(ws.subject(), "First, edited");
}

TEST(Commits, ARejectingHookGivesTheFailureDialogDropsTheJobBehindAndKeepsTheInputs) {
  Committing ws;
  Staged staged;
  // The hook's exit code 1 makes git refuse the commit, and its line on stderr is what the dialog
  // has to pass on.
  ulvo_test::write_fake_git(staged.repo.dir() / ".git" / "hooks" / "pre-commit", "echo rejected by the hook >&2\nexit 1");
  ws.open({staged.repo.dir().string()});
  ws.draft("Summary", "Description");
  ws.forget_runs();
  ws.act([](Ruvo& state, TreeContext& cx) {
    committing::commit_inputs(state, cx);
    // Queued while the commit is still pending, for the same repository: 1 is the id of the first
    // one opened. The failed commit has to take this job out of the queue, so no `git tag` may
    // run.
    work::enqueue_job(state, 1, job::GitJob{{"tag", "behind"}}, cx);
  });
  ASSERT_TRUE(ws.tree().ask);
  const auto* failed = std::get_if<asks::Failed>(&*ws.tree().ask);
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->title, "The commit did not go in");
  EXPECT_THAT(failed->message, HasSubstr("rejected by the hook"));
  EXPECT_TRUE(ws.runs("tag").empty());
  // A refused commit leaves the message in place, so it can be tried again without retyping.
  EXPECT_EQ(ws.subject(), "Summary");
  EXPECT_EQ(ws.body(), "Description");
}

TEST(Commits, ARefusalForWantOfAnIdentityReadsWholeAndOffersTheIdentityDialog) {
  Committing ws;
  // The failure dialog has to be drawn here, because its button is clicked further down.
  ws.draw_dialogs = true;
  Staged staged;
  staged.repo.git({"config", "--unset", "user.name"});
  staged.repo.git({"config", "--unset", "user.email"});
  // Without this setting git may make up an identity from the login and host name, and the commit
  // would go through.
  staged.repo.git({"config", "user.useConfigOnly", "true"});
  ulvo_test::ScopedEnv unset;
  // These variables can supply an identity without any config, so they have to be unset as well.
  for (const char* name : {"GIT_AUTHOR_NAME", "GIT_AUTHOR_EMAIL", "GIT_COMMITTER_NAME", "GIT_COMMITTER_EMAIL", "EMAIL"}) {
    unset.set(name, std::nullopt);
  }
  ws.open({staged.repo.dir().string()});
  ws.draft("Summary", "");
  ws.act([](Ruvo& state, TreeContext& cx) { committing::commit_inputs(state, cx); });
  ASSERT_TRUE(ws.tree().ask);
  const auto* failed = std::get_if<asks::Failed>(&*ws.tree().ask);
  ASSERT_TRUE(failed);
  EXPECT_TRUE(failed->offers_identity);
  // This line stands near the start of git's answer and the next check matches its end, so a
  // message cut down to either part fails.
  EXPECT_THAT(failed->message, HasSubstr("*** Please tell me who you are."));
  EXPECT_THAT(failed->message, ::testing::EndsWith("fatal: no email was given and auto-detection is disabled"));
  ws.advance_ms(600);  // the dialog's entrance
  ws.w->save("commit_refused_for_identity");
  // The button is found by its id nested in the dialog's. Clicking it puts the identity dialog in
  // the place of the failure, as `ask` holds one dialog at a time, and the draft survives both.
  ws.w->input.click(ulvo_gui::ElementId(ulvo_gui::ElementId("tree-failed"), ulvo_gui::ElementId("action")));
  ws.settle();
  EXPECT_TRUE(ws.identity_dialog());
  EXPECT_EQ(ws.subject(), "Summary");
}

TEST(Amend, FillsTheInputsWithTheLastMessageAndGivesTheirTextsBack) {
  Committing ws;
  TestRepo repo;
  repo.commit_file("f.txt", "base\n", "Subject\n\nBody line");
  ws.open({repo.dir().string()});
  ws.draft("draft", "draft body");
  ws.act([](Ruvo& state, TreeContext& cx) {
    committing::set_amend(state, true, cx);
    // Inside the callback the read has just been started; the inputs are filled once it has come
    // back, which the checks after act rely on.
    EXPECT_TRUE(state.inputs->amend_reading);
  });
  EXPECT_TRUE(ws.tree().inputs->amend.on);
  EXPECT_FALSE(ws.tree().inputs->amend_reading);
  EXPECT_EQ(ws.subject(), "Subject");
  EXPECT_EQ(ws.body(), "Body line");
  // Turning amend off puts back both texts, since the fill replaced the subject and the body
  // alike.
  ws.act([](Ruvo& state, TreeContext& cx) { committing::set_amend(state, false, cx); });
  EXPECT_FALSE(ws.tree().inputs->amend.on);
  EXPECT_EQ(ws.subject(), "draft");
  EXPECT_EQ(ws.body(), "draft body");

  // Filled again and committed: the last commit is replaced, and the inputs empty.
  ws.act([](Ruvo& state, TreeContext& cx) { committing::set_amend(state, true, cx); });
  // The subject alone is changed, so the body read from the last commit goes into the new message
  // unchanged.
  type(ws.tree().commit_subject, "Subject, amended", ws.app());
  ws.act([](Ruvo& state, TreeContext& cx) { committing::commit_inputs(state, cx); });
  EXPECT_EQ(repo.git_line({"log", "-1", "--format=%B"}), "Subject, amended\n\nBody line");
  // A count of 1 shows that the commit was replaced; a commit added on top would give 2.
  EXPECT_EQ(repo.git_line({"rev-list", "--count", "HEAD"}), "1");
  EXPECT_FALSE(ws.tree().inputs->amend.on);
  EXPECT_EQ(ws.subject(), "");
}

TEST(Amend, ALateReadOnlyLogsAndARepositoryWithoutCommitsTurnsAmendOff) {
  Committing ws;
  TestRepo committed, empty;
  committed.commit_file("f.txt", "base\n", "Last");
  // Ids follow the order of opening: 1 is the repository with a commit, 2 the one without.
  ws.open({committed.dir().string(), empty.dir().string()});
  ws.act([](Ruvo& state, TreeContext& cx) { switch_repo(state, 1, cx); });
  ws.draft("typed", "");
  ulvo_test::LogCapture log;
  ws.act([](Ruvo& state, TreeContext& cx) {
    committing::set_amend(state, true, cx);
    // Turned off before the read can be answered. Its generation is then out of date, so the
    // result is logged and dropped, and "typed" stays in the box.
    committing::set_amend(state, false, cx);
  });
  EXPECT_THAT(log.messages(committing::kCommittingLogTarget), ElementsAre("tree: an amend read came back late"));
  EXPECT_EQ(ws.subject(), "typed");
  EXPECT_FALSE(ws.tree().inputs->amend.on);

  // A switch while the message is read: the draft that goes with the repository is what was typed.
  ws.act([](Ruvo& state, TreeContext& cx) {
    committing::set_amend(state, true, cx);
    // Leaves repository 1 with its amend read under way. Its stored draft must be "typed" with
    // amend off, which the last switch of this test checks.
    switch_repo(state, 2, cx);
  });
  EXPECT_EQ(ws.subject(), "");
  EXPECT_FALSE(ws.tree().inputs->amend.on);
  ws.draft("in the empty one", "");
  // HEAD has no commit here, so the read finds no message. Amend ends with a notice, and the typed
  // text is not touched.
  ws.act([](Ruvo& state, TreeContext& cx) { committing::set_amend(state, true, cx); });
  EXPECT_THAT(ws.toasts(), ElementsAre("There is no commit to amend yet."));
  EXPECT_FALSE(ws.tree().inputs->amend.on);
  EXPECT_FALSE(ws.tree().inputs->amend_reading);
  EXPECT_EQ(ws.subject(), "in the empty one");
  ws.act([](Ruvo& state, TreeContext& cx) { switch_repo(state, 1, cx); });
  EXPECT_EQ(ws.subject(), "typed");
  EXPECT_FALSE(ws.tree().inputs->amend.on);
}

// HEAD moved after amend read the last message (a commit made in a shell, a switch made in a
// shell): the amend asked before any refresh saw it is refused and rewrites nothing, and the
// refresh after it turns amend off and says so. A message edited over the one read stays in the
// inputs; one left as read gives way to what they held before amend.
TEST(Amend, IsRefusedOnceHEADMovedAndTheRefreshThatSeesItTurnsItOff) {
  // The four cases pair two ways of moving HEAD with a message left as read or edited. The edit
  // decides which text the inputs hold at the end.
  struct Case {
    const char* move;
    std::vector<std::string> args;
    std::string typed_over;  // appended to the summary read
  };
  const std::vector<std::string> commit_in_shell{"commit", "-q", "--allow-empty", "-m", "Someone else's"};
  const std::vector<std::string> switch_in_shell{"switch", "-q", "other"};
  for (const Case& c : {Case{"a commit made in a shell", commit_in_shell, ""},
                        Case{"a switch made in a shell", switch_in_shell, ""},
                        Case{"a commit made in a shell over an edit", commit_in_shell, " EDITED"},
                        Case{"a switch made in a shell over an edit", switch_in_shell, " EDITED"}}) {
    SCOPED_TRACE(c.move);
    Committing ws;
    Staged staged;
    // `other` stays at the first commit while the next line moves the current branch one further,
    // so switching to it really changes HEAD.
    staged.repo.git({"branch", "other", "HEAD"});
    // This commit also takes in the change that Staged put in the index, which leaves nothing
    // uncommitted to get in the way of the switch.
    staged.repo.git({"commit", "-q", "--allow-empty", "-m", "On main"});
    ws.open({staged.repo.dir().string()});
    ws.draft("typed", "before amend");
    ws.act([](Ruvo& state, TreeContext& cx) { committing::set_amend(state, true, cx); });
    ASSERT_EQ(ws.subject(), "On main");
    const std::string read_oid = staged.repo.git_line({"rev-parse", "HEAD"});
    // The commit the message came from is remembered by its id; a moved HEAD is noticed by
    // comparing with it.
    EXPECT_EQ(ws.tree().inputs->amend.oid, read_oid);
    // An edit clears the body too, so the edited cases expect an empty body at the end and not
    // "before amend".
    if (!c.typed_over.empty()) ws.draft("On main" + c.typed_over, "");

    ws.act([&](Ruvo& state, TreeContext& cx) {
      // HEAD moves in the same callback, just before the commit is asked, so no refresh can come
      // between and the ask goes out with amend still on.
      staged.repo.git(c.args);
      committing::commit_inputs(state, cx);
    });
    const std::string moved_to = staged.repo.git_line({"rev-parse", "HEAD"});
    // Guards the setup: if HEAD had stayed where it was, the amend would be a valid one and the
    // case would test nothing.
    ASSERT_NE(moved_to, read_oid);
    ASSERT_TRUE(ws.tree().ask);
    const auto* failed = std::get_if<asks::Failed>(&*ws.tree().ask);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->title, "The commit did not go in");
    EXPECT_THAT(failed->message, HasSubstr("HEAD moved since the message was read; nothing was amended"));
    EXPECT_EQ(staged.repo.git_line({"rev-parse", "HEAD"}), moved_to) << "nothing was rewritten";
    EXPECT_FALSE(ws.tree().inputs->amend.on);
    EXPECT_THAT(ws.toasts(), Contains("HEAD moved; amend was turned off."));
    if (c.typed_over.empty()) {
      // The message was left as read, so nothing of the user's is lost by replacing it with the
      // draft from before amend.
      EXPECT_EQ(ws.subject(), "typed");
      EXPECT_EQ(ws.body(), "before amend");
    } else {
      // The edit is the user's own text, so it stays even though amend is off and the earlier
      // draft is not put back.
      EXPECT_EQ(ws.subject(), "On main" + c.typed_over);
      EXPECT_EQ(ws.body(), "");
    }
  }
}

TEST(Amend, ARefreshThatSeesHEADMoveTurnsAmendOffAlsoInTheDraftOfARepositoryNotShown) {
  Committing ws;
  TestRepo first, second;
  first.commit_file("f.txt", "base\n", "First's last");
  second.commit_file("g.txt", "base\n", "Second's last");
  ws.open({first.dir().string(), second.dir().string()});
  ws.act([](Ruvo& state, TreeContext& cx) { switch_repo(state, 1, cx); });
  ws.draft("typed in the first", "");
  ulvo_test::LogCapture log;
  ws.act([](Ruvo& state, TreeContext& cx) { committing::set_amend(state, true, cx); });
  ASSERT_EQ(ws.subject(), "First's last");
  // Made outside the workspace, which learns of the new HEAD from the refresh that follows.
  first.git({"commit", "-q", "--allow-empty", "-m", "Made in a shell"});
  ws.act([](Ruvo& state, TreeContext& cx) { refresh_repo(state, 1, cx); });
  EXPECT_FALSE(ws.tree().inputs->amend.on);
  EXPECT_EQ(ws.subject(), "typed in the first");
  EXPECT_THAT(log.messages(committing::kCommittingLogTarget), Contains(HasSubstr("amend is off")));

  // The same for the stored draft of the repository that is not shown.
  ws.act([](Ruvo& state, TreeContext& cx) { switch_repo(state, 2, cx); });
  ws.draft("typed in the second", "");
  ws.act([](Ruvo& state, TreeContext& cx) {
    committing::set_amend(state, true, cx);
  });
  ASSERT_EQ(ws.subject(), "Second's last");
  // Switching away moves the second repository's texts and its amend state into its stored draft.
  // The refresh of repository 2 below then has to correct that draft while the box shows
  // repository 1.
  ws.act([](Ruvo& state, TreeContext& cx) { switch_repo(state, 1, cx); });
  second.git({"commit", "-q", "--allow-empty", "-m", "Made in a shell"});
  ws.act([](Ruvo& state, TreeContext& cx) { refresh_repo(state, 2, cx); });
  ws.act([](Ruvo& state, TreeContext& cx) { switch_repo(state, 2, cx); });
  EXPECT_FALSE(ws.tree().inputs->amend.on);
  // Had the refresh changed the box instead of the stored draft, the switch back would show
  // "Second's last" with amend on.
  EXPECT_EQ(ws.subject(), "typed in the second");

  // A message edited over the one amend read stays in that draft.
  ws.act([](Ruvo& state, TreeContext& cx) { committing::set_amend(state, true, cx); });
  // The commit made in the shell above is the last one by now, so amend reads its message.
  ASSERT_EQ(ws.subject(), "Made in a shell");
  // Differs from the message read, so turning amend off must keep it, where the unedited message
  // above gave way to the typed draft.
  ws.draft("Made in a shell, EDITED", "");
  ws.act([](Ruvo& state, TreeContext& cx) { switch_repo(state, 1, cx); });
  second.git({"commit", "-q", "--allow-empty", "-m", "Made in a shell again"});
  ws.act([](Ruvo& state, TreeContext& cx) { refresh_repo(state, 2, cx); });
  ws.act([](Ruvo& state, TreeContext& cx) { switch_repo(state, 2, cx); });
  EXPECT_FALSE(ws.tree().inputs->amend.on);
  EXPECT_EQ(ws.subject(), "Made in a shell, EDITED");
}

// A commit that ends while amend reads the last message (held up here) drops that read: the box
// stays empty with amend off, never filled with amend off.
TEST(Amend, ACommitThatEndsWhileTheMessageIsReadDropsTheRead) {
  Committing ws;
  Staged staged;
  ws.open({staged.repo.dir().string()});
  ws.draft("Committed", "");
  // The delay lets the commit end first. Without it the read could come back before that, and the
  // case under test would not arise.
  ws.slow("-c", 0.5);  // the log-family reads, the amend read among them
  ulvo_test::LogCapture log;
  ws.act([](Ruvo& state, TreeContext& cx) {
    committing::commit_inputs(state, cx);
    // Asked while the commit is still pending. The end of that commit outdates this read, whose
    // late answer must neither fill the box nor turn amend on.
    committing::set_amend(state, true, cx);
  });
  EXPECT_EQ(staged.repo.git_line({"log", "-1", "--format=%s"}), "Committed");
  EXPECT_THAT(log.messages(committing::kCommittingLogTarget), Contains("tree: an amend read came back late"));
  EXPECT_FALSE(ws.tree().inputs->amend.on);
  EXPECT_FALSE(ws.tree().inputs->amend_reading);
  EXPECT_EQ(ws.subject(), "");
}

TEST(Identity, TheDialogOpensWithTheIdentityReadAndSavesItTrimmedForAllRepositories) {
  Committing ws;
  TestRepo repo;
  // The global save below writes `.gitconfig` into this directory, so it has to exist beforehand.
  fs::create_directories(ws.dir / "home");
  ws.open({repo.dir().string()});
  // The identity must have been read before the dialog opens, because the dialog takes its
  // starting texts from it.
  ASSERT_TRUE(std::holds_alternative<committing::Identity>(ws.current().identity));
  ws.act([&](Ruvo& state, TreeContext& cx) { committing::open_identity_dialog(state, ws.w->window(), cx); });
  const auto* dialog = ws.identity_dialog();
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->repo, 1u);
  // Saving for the one repository is the default; the global choice has to be made in the dialog.
  EXPECT_FALSE(dialog->global);
  EXPECT_EQ(dialog->name.read(ws.app()).text, "Ada Tester");
  EXPECT_EQ(dialog->name.read(ws.app()).placeholder, "Name");
  EXPECT_EQ(dialog->email.read(ws.app()).text, "ada@example.com");
  EXPECT_EQ(dialog->email.read(ws.app()).placeholder, "Email");

  // The spaces around both values must not reach git: " Ann " is saved as "Ann".
  type(dialog->name, " Ann ", ws.app());
  type(dialog->email, " ann@example.com ", ws.app());
  ws.forget_runs();
  ws.act([](Ruvo& state, TreeContext& cx) {
    // Set before save_identity, which acts on the choice the dialog holds and closes it when the
    // values are accepted.
    std::get<asks::Identity>(*state.ask).global = true;
    committing::save_identity(state, cx);
  });
  EXPECT_FALSE(ws.tree().ask);
  // The exact list shows one run for each value, the name first, and none that writes to the
  // repository's own config.
  EXPECT_THAT(ws.runs("config --global"),
              ElementsAre("config --global user.name Ann", "config --global user.email ann@example.com"));
  const std::string saved = ulvo_test::read_file(ws.dir / "home" / ".gitconfig");
  EXPECT_THAT(saved, HasSubstr("name = Ann\n"));
  EXPECT_THAT(saved, HasSubstr("email = ann@example.com\n"));
}

TEST(Identity, ValuesThatLookLikeOptionsAreStoredLiterallyAndAnEmptyFieldIsRefused) {
  Committing ws;
  TestRepo repo;
  ws.open({repo.dir().string()});
  ws.act([&](Ruvo& state, TreeContext& cx) { committing::open_identity_dialog(state, ws.w->window(), cx); });
  ASSERT_TRUE(ws.identity_dialog());
  // Three spaces trim to nothing, so the save is refused even though the field is not empty as
  // typed.
  type(ws.identity_dialog()->name, "   ", ws.app());
  ws.act([](Ruvo& state, TreeContext& cx) { committing::save_identity(state, cx); });
  EXPECT_THAT(ws.toasts(), ElementsAre("Enter a name and an email."));
  ASSERT_TRUE(ws.identity_dialog());
  // The dialog stays open with the text as it was typed; trimming applies to the values saved, not
  // to the field.
  EXPECT_EQ(ws.identity_dialog()->name.read(ws.app()).text, "   ");

  // Both values are options that `git config` knows, so they would change the command's meaning if
  // git parsed them as such.
  type(ws.identity_dialog()->name, "-n", ws.app());
  type(ws.identity_dialog()->email, "--global", ws.app());
  ws.act([](Ruvo& state, TreeContext& cx) { committing::save_identity(state, cx); });
  EXPECT_EQ(repo.git_line({"config", "user.name"}), "-n");
  EXPECT_EQ(repo.git_line({"config", "user.email"}), "--global");
  // The stored identity shows the new name too, so a save is followed by a fresh read.
  const auto* read = std::get_if<committing::Identity>(&ws.current().identity);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->name, std::optional<std::string>("-n"));
}

TEST(ChangeActions, StageQueuesTheRowAndARowCommittedMeanwhileOnlyLogs) {
  Workspace ws;
  TestRepo repo;
  repo.commit_file("f.txt", "base\n", "base");
  repo.write("f.txt", "changed\n");
  repo.write("a.txt", "new\n");
  ws.open({repo.dir().string()});
  ws.forget_runs();
  ws.act([](Ruvo& state, TreeContext& cx) { change_action(state, "f.txt", ChangeSection::Unstaged, ChangeAction::Stage, cx); });
  // `--` ends the options, so a path that starts with a dash still counts as a path.
  EXPECT_THAT(ws.runs("add"), ElementsAre("add --all -- f.txt"));
  // a.txt is new in the same folder and must stay out of the index, as the action is for one row.
  EXPECT_EQ(repo.git_line({"diff", "--cached", "--name-only"}), "f.txt");

  repo.git({"add", "a.txt"});
  // f.txt is still staged from the first part, so this commit takes in both files and neither is
  // listed after the refresh.
  repo.git({"commit", "-q", "-m", "in a shell"});
  ws.act([](Ruvo& state, TreeContext& cx) { refresh_repo(state, 1, cx); });
  ulvo_test::LogCapture log;
  // Acts on a row that the last status read has dropped, as a click on an outdated list would. No
  // git command starts, and the user gets no notice.
  ws.act([](Ruvo& state, TreeContext& cx) { change_action(state, "a.txt", ChangeSection::Untracked, ChangeAction::Stage, cx); });
  EXPECT_THAT(log.messages(kWorkLogTarget), ElementsAre("tree: a.txt is no longer listed"));
  EXPECT_TRUE(ws.runs("add").empty());
  EXPECT_TRUE(ws.toasts().empty());
}

TEST(ChangeActions, AnUntrackedFileIsDeletedOnlyOnceTheDiscardIsConfirmed) {
  Workspace ws;
  TestRepo repo;
  repo.commit_file("f.txt", "base\n", "base");
  repo.write("new.txt", "new\n");
  ws.open({repo.dir().string()});
  // For an untracked file this just asks: the dialog opens and the file is still on disk
  // afterwards.
  ws.act([](Ruvo& state, TreeContext& cx) { change_action(state, "new.txt", ChangeSection::Untracked, ChangeAction::Discard, cx); });
  ASSERT_TRUE(ws.tree().ask);
  const auto* discard = std::get_if<asks::Discard>(&*ws.tree().ask);
  ASSERT_TRUE(discard);
  EXPECT_EQ(discard->files.path, "new.txt");
  EXPECT_TRUE(discard->files.untracked);
  EXPECT_EQ(discard->repo, 1u);
  EXPECT_TRUE(fs::exists(repo.dir() / "new.txt"));

  // Its button, as the dialog has it.
  asks::Discard confirmed = *discard;
  ws.act([&](Ruvo& state, TreeContext& cx) {
    state.ask.reset();
    work::enqueue_job(state, confirmed.repo,
                job::DiscardJob{confirmed.files.path, confirmed.files.untracked, std::get<job::FileState>(confirmed.seen)},
                cx);
  });
  EXPECT_FALSE(fs::exists(repo.dir() / "new.txt"));
  // The tracked file next to it keeps its content, so the discard is limited to the path
  // confirmed.
  EXPECT_EQ(repo.read("f.txt"), "base\n");
}

TEST(ChangeActions, OpenShowsTheChangeOrHandsAnIgnoredFileToTheDesktop) {
  Workspace ws;
  TestRepo repo;
  // The pattern puts build.log among the ignored files, while "new file.txt" stays untracked.
  repo.commit_file(".gitignore", "*.log\n", "ignore logs");
  repo.write("build.log", "log\n");
  repo.write("new file.txt", "new\n");
  ws.open({repo.dir().string()});

  ws.act([](Ruvo& state, TreeContext& cx) { change_action(state, "build.log", ChangeSection::Ignored, ChangeAction::Open, cx); });
  // The URL is built from the resolved path, so the expected one has to resolve the test folder as
  // well.
  EXPECT_THAT(ws.desktop->opened_urls(), ElementsAre("file://" + real(repo.dir()).string() + "/build.log"));
  EXPECT_FALSE(ws.tree().shown->selected_change);

  ws.act([](Ruvo& state, TreeContext& cx) {
    // A file log is asked for first, so that the check on `look` shows that selecting a change
    // closes it.
    load_file_log(state, "f.txt", cx);
    change_action(state, "new file.txt", ChangeSection::Untracked, ChangeAction::Open, cx);
  });
  ASSERT_TRUE(ws.tree().shown->selected_change);
  EXPECT_EQ(ws.tree().shown->selected_change->path, "new file.txt");
  EXPECT_EQ(ws.tree().shown->selected_change->repo, 1u);
  EXPECT_EQ(ws.tree().shown->selected_change->kind, diff::ChangeKind::Untracked);
  EXPECT_FALSE(ws.tree().file_view->look);
  // Still the one URL from build.log: an untracked file is shown in the workspace and not handed
  // to the desktop.
  EXPECT_EQ(ws.desktop->opened_urls().size(), 1u);

  // Deleted after the last status read.
  repo.remove("build.log");
  // No refresh has run since the file was removed, so its row is still listed. Opening has to look
  // at the disk itself, and gives a notice instead of a URL to a missing file.
  ws.act([](Ruvo& state, TreeContext& cx) { change_action(state, "build.log", ChangeSection::Ignored, ChangeAction::Open, cx); });
  EXPECT_THAT(ws.toasts(), ElementsAre("build.log is not on disk."));
  EXPECT_EQ(ws.desktop->opened_urls().size(), 1u);
}

}  // namespace
}  // namespace ulvo_tree::tree
