// The form dialogs end to end through the drawn window, over real repositories (and a bare
// remote where one is needed): what each form opens with, the trimmed texts it turns into git
// jobs, what git then made of them, and the refusals that keep the form open.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "apps/ulvo-tree/src/dialogs/ask_forms.h"
#include "apps/ulvo-tree/src/dialogs/ask_slot.h"
#include "apps/ulvo-tree/src/dialogs/ref_commands.h"
#include "apps/ulvo-tree/src/tests/dialog_window.h"
#include "apps/ulvo-tree/src/workspace/committing/commit_commands.h"
#include "apps/ulvo-tree/src/workspace/committing/committing_state.h"
#include "apps/ulvo-tree/src/workspace/job_records.h"
#include "apps/ulvo-tree/src/workspace/opening.h"
#include "apps/ulvo-tree/src/workspace/places/places_records.h"
#include "apps/ulvo-tree/src/workspace/places/places_state.h"
#include "apps/ulvo-tree/src/workspace/refs/refs_state.h"
#include "libs/ulvo-base/text.h"
#include "tests/support/git_repo.h"

namespace ulvo_tree::tree {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ulvo_gui::ElementId;
using ulvo_test::TestRepo;

// With `-q --verify` a name that does not resolve gives a non-zero exit instead of output. Callers
// pass full names such as refs/heads/S, because a bare "S" could also match a tag or a remote
// branch.
bool has_ref(const TestRepo& repo, const std::string& ref) {
  return repo.git_result({"rev-parse", "-q", "--verify", ref}).exit_code == 0;
}

// main with one commit, a branch S and a tag T on it.
class Forms : public ::testing::Test {
 protected:
  // S, T and main all start on `base`, so a test that needs to tell start points apart must commit
  // again first. The runs are forgotten last, so the git work of opening the repository does not
  // show up in a test's expected commands.
  void SetUp() override {
    base = repo.commit_file("a.txt", "a\n", "base");
    repo.branch("S");
    repo.git({"tag", "T"});
    ws.open({repo.dir().string()});
    ws.forget_runs();
  }
  // The form openers need the window to make their inputs, which ws.act does not pass, so this
  // adapter adds it. A callback that has no use for the window must still take the parameter.
  template <class F>
  void act(F fn) {
    ws.act([&](Ruvo& state, TreeContext& cx) { fn(state, ws.w->window(), cx); });
  }
  // Every git run of the form's jobs, in the order they ran.
  std::vector<std::string> form_runs(const std::vector<std::string>& words) {
    // Tests call this repeatedly without resetting and expect only the runs made since the
    // previous look, as the loops over cases do.
    std::vector<std::string> out;
    for (auto& run : ws.runs("")) {
      for (const auto& word : words) {
        // A run matches on whole leading words: "branch" takes "branch -m S S2" but would not take
        // "branches". An entry may hold several words, as "stash push" does, and the bare command
        // matches through the equality test.
        if (run == word || run.starts_with(word + " ")) {
          out.push_back(std::move(run));
          // The run has just been moved from, so comparing it with further words would read an
          // emptied string. Stopping here also lists a run once when two words match it.
          break;
        }
      }
    }
    return out;
  }

  DialogWindow ws;
  TestRepo repo;
  // The id of the first commit, which serves as an explicit start point and as the expected HEAD
  // of new branches and worktrees.
  std::string base;
};

TEST_F(Forms, NewBranchOpensEmptyWithSwitchingOnAndCreatesTheTrimmedName) {
  act([](Ruvo& state, ulvo_gui::Window& window, TreeContext& cx) { open_branch_form(state, std::nullopt, window, cx); });
  const auto* form = ws.standing<asks::NewBranch>();
  ASSERT_TRUE(form);
  // Repository ids count from 1 in the order of opening, so the fixture's repository is 1
  // throughout these tests.
  EXPECT_EQ(form->repo, 1u);
  EXPECT_TRUE(form->switch_to);
  EXPECT_FALSE(form->start);
  EXPECT_EQ(form->name.read(ws.app()).text, "");
  EXPECT_EQ(form->name.read(ws.app()).placeholder, "Name");
  EXPECT_TRUE(ws.shows("New branch"));
  EXPECT_TRUE(ws.shows("Start point: HEAD"));
  EXPECT_TRUE(ws.drawn("tree-branch-switch"));

  // Blanks alone trim to an empty name, which is refused with a toast before any git job is
  // queued. The form has to stay so that the user can correct the text.
  ws.type(form->name, "   ");
  ws.click("tree-form-go");
  EXPECT_THAT(ws.toasts(), ElementsAre("Enter a name."));
  ASSERT_TRUE(ws.standing<asks::NewBranch>()) << "the form stays";

  ws.type(ws.standing<asks::NewBranch>()->name, "  feature/one \n");
  ws.click("tree-form-go");
  EXPECT_FALSE(ws.tree().ask);
  // A single `switch -c` both creates the branch and moves to it. The trailing newline and the
  // blanks around the typed name are gone from the argument.
  EXPECT_THAT(form_runs({"switch"}), ElementsAre("switch -c feature/one"));
  EXPECT_EQ(repo.git_line({"symbolic-ref", "--short", "HEAD"}), "feature/one");
}

// HEAD is moved one commit past `base` first; otherwise a branch made at HEAD by mistake would
// pass for one made at the start point.
TEST_F(Forms, NewBranchWithSwitchingOffPassesTheClearedFlagAndKeepsTheCurrentBranch) {
  const std::string later = repo.commit_file("b.txt", "b\n", "later");
  act([&](Ruvo& state, ulvo_gui::Window& window, TreeContext& cx) { open_branch_form(state, base, window, cx); });
  ws.type(ws.standing<asks::NewBranch>()->name, "old-base");
  ws.click("tree-branch-switch");
  EXPECT_FALSE(ws.standing<asks::NewBranch>()->switch_to);
  ws.click("tree-form-go");
  // Both words are looked for, so a stray `switch` beside the `branch` run would break the exact
  // match. The name is a plain argument here, so `--end-of-options` stands before the name as well
  // as the start point.
  EXPECT_THAT(form_runs({"branch", "switch"}), ElementsAre("branch --end-of-options old-base " + base));
  EXPECT_EQ(repo.git_line({"rev-parse", "old-base"}), base);
  EXPECT_EQ(repo.head(), later);
  EXPECT_EQ(repo.git_line({"symbolic-ref", "--short", "HEAD"}), "main");

  // With switching on and a start point the new branch starts there.
  act([&](Ruvo& state, ulvo_gui::Window& window, TreeContext& cx) { open_branch_form(state, base, window, cx); });
  ws.type(ws.standing<asks::NewBranch>()->name, "from-base");
  ws.click("tree-form-go");
  // The name directly follows `-c` and is taken as that option's value, so the marker only has to
  // guard the start point and comes after the name.
  EXPECT_THAT(form_runs({"switch"}), ElementsAre("switch -c from-base --end-of-options " + base));
  EXPECT_EQ(repo.head(), base);
}

// The dialog names where the branch will start: a branch by its short name, a commit by its
// short id, HEAD without a start point; and it is made there.
TEST_F(Forms, NewBranchNamesItsStartPointAndStartsThere) {
  // `topic` is made before the later commit, so it stays on `base` while HEAD moves on. A branch
  // that ignored its start point would therefore land on a different commit in the second and
  // third cases.
  repo.git({"branch", "topic"});
  repo.commit_file("b.txt", "b\n", "later");
  struct Case {
    std::optional<std::string> start;
    std::string shown;
  };
  const Case cases[] = {{std::nullopt, "HEAD"}, {"refs/heads/topic", "topic"}, {base, base.substr(0, 7)}};
  int made = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    act([&](Ruvo& state, ulvo_gui::Window& window, TreeContext& cx) { open_branch_form(state, c.start, window, cx); });
    EXPECT_TRUE(ws.shows("Start point: " + c.shown));
    // Each case needs its own name, since git refuses to create a branch that exists: made-1,
    // made-2, made-3.
    const std::string name = "made-" + std::to_string(++made);
    ws.type(ws.standing<asks::NewBranch>()->name, name);
    // Each form opens with switching on, so it is turned off every time. If the new branch were
    // switched to, HEAD would move with it and the later comparison with "HEAD" would hold
    // trivially.
    ws.click("tree-branch-switch");
    ws.click("tree-form-go");
    // The expected commit is resolved by git after the fact: made-1 must equal the later commit,
    // made-2 and made-3 must equal `base`.
    EXPECT_EQ(repo.git_line({"rev-parse", name}), repo.git_line({"rev-parse", c.start.value_or("HEAD")}));
  }
}

// Each typed name turns the command into a deletion if git reads it as an option: `branch -D S`
// would delete S, and `tag -d T` would delete T. With the name kept as a name, git rejects it as
// malformed and the ref stays.
TEST_F(Forms, ANameThatLooksLikeAnOptionIsRefusedByGitAndDeletesNothing) {
  struct Case {
    std::string what;
    std::function<void(Ruvo&, ulvo_gui::Window&, TreeContext&)> open;
    // The field is looked up through a function because the form, and with it the input, exists
    // only after `open` has run.
    std::function<const asks::Input&()> field;
    std::string typed, queued, kept;
  };
  const std::vector<Case> cases{
      {"a branch named -D from S",
       [](Ruvo& t, ulvo_gui::Window& w, TreeContext& cx) {
         open_branch_form(t, "S", w, cx);
         // Switching is cleared in the state while the form opens, so this case goes through
         // `branch`; the next one leaves it on and goes through `switch -c`.
         std::get<asks::NewBranch>(*t.ask).switch_to = false;
       },
       [&]() -> const asks::Input& { return ws.standing<asks::NewBranch>()->name; }, "-D",
       "branch --end-of-options -D S", "refs/heads/S"},
      {"a branch named -D switched to",
       [](Ruvo& t, ulvo_gui::Window& w, TreeContext& cx) { open_branch_form(t, "S", w, cx); },
       [&]() -> const asks::Input& { return ws.standing<asks::NewBranch>()->name; }, "-D",
       "switch -c -D --end-of-options S", "refs/heads/S"},
      {"a tag named -d on T", [](Ruvo& t, ulvo_gui::Window& w, TreeContext& cx) { open_tag_form(t, "T", w, cx); },
       [&]() -> const asks::Input& { return ws.standing<asks::NewTag>()->name; }, "-d", "tag --end-of-options -d T",
       "refs/tags/T"},
      {"S renamed to -D", [](Ruvo& t, ulvo_gui::Window& w, TreeContext& cx) { open_rename_form(t, "S", w, cx); },
       [&]() -> const asks::Input& { return ws.standing<asks::Rename>()->name; }, "-D",
       "branch -m --end-of-options S -D", "refs/heads/S"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    act(c.open);
    ws.type(c.field(), c.typed);
    ws.click("tree-form-go");
    // The command does reach git: the form checks for an empty name but leaves the other naming
    // rules to git. In the `switch -c -D` case the name is the value of `-c`, so no marker is
    // needed in front of it.
    EXPECT_THAT(form_runs({"branch", "switch", "tag"}), ElementsAre(c.queued));
    EXPECT_TRUE(has_ref(repo, c.kept));
    // The form closed when its job was queued, so git's refusal arrives as a separate failure
    // dialog. The text looked for is common to git's messages about branch names and tag names.
    const auto* failed = ws.standing<asks::Failed>();
    ASSERT_TRUE(failed) << "git's refusal is shown";
    EXPECT_THAT(failed->message, HasSubstr("not a valid"));
    // The failure dialog is itself the standing ask, so it is dismissed before the next case opens
    // its form.
    act([](Ruvo& t, ulvo_gui::Window&, TreeContext& cx) { asks::dismiss_ask(t, cx); });
  }
  EXPECT_EQ(repo.git_line({"symbolic-ref", "--short", "HEAD"}), "main");
}

// The message decides the kind of tag after trimming: "   " counts as none and gives a plain
// `tag`, while "  Second release  " gives `-a -m` with the blanks removed.
TEST_F(Forms, TagsAreLightweightUnlessTheyHaveAMessage) {
  struct Case {
    std::optional<std::string> target;
    std::string name, message, queued;
    bool annotated;
  };
  const std::vector<Case> cases{
      {std::nullopt, " light ", "   ", "tag --end-of-options light", false},
      {"S", "on-s", "", "tag --end-of-options on-s S", false},
      {std::nullopt, "v2", "  Second release  ", "tag -a -m Second release --end-of-options v2", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    act([&](Ruvo& state, ulvo_gui::Window& window, TreeContext& cx) { open_tag_form(state, c.target, window, cx); });
    const auto* form = ws.standing<asks::NewTag>();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->message.read(ws.app()).placeholder, "Message, for an annotated tag");
    ws.type(form->name, c.name);
    ws.type(form->message, c.message);
    ws.click("tree-form-go");
    EXPECT_FALSE(ws.tree().ask);
    // Runs are compared as words joined with blanks, so "-m Second release" is how the one message
    // argument looks here.
    EXPECT_THAT(form_runs({"tag"}), ElementsAre(c.queued));
    // The ref carries the trimmed name, so " light " has to be looked up as refs/tags/light.
    const std::string tag = std::string(ulvo_base::trim_unicode_whitespace(c.name));
    // An annotated tag is an object of its own with type "tag"; a lightweight one points straight
    // at the commit, so git reports "commit".
    EXPECT_EQ(repo.git_line({"cat-file", "-t", "refs/tags/" + tag}), c.annotated ? "tag" : "commit");
  }
}

TEST_F(Forms, RenameOpensWithTheOldNameAndRenames) {
  act([](Ruvo& state, ulvo_gui::Window& window, TreeContext& cx) { open_rename_form(state, "S", window, cx); });
  const auto* form = ws.standing<asks::Rename>();
  ASSERT_TRUE(form);
  EXPECT_EQ(form->name.read(ws.app()).text, "S");
  EXPECT_TRUE(ws.shows("Rename S"));
  // Typing replaces the old name the field opened with: the command below asks for "S2", not for
  // "S" with more text after it.
  ws.type(form->name, " S2 ");
  ws.click("tree-form-go");
  EXPECT_THAT(form_runs({"branch"}), ElementsAre("branch -m --end-of-options S S2"));
  EXPECT_TRUE(has_ref(repo, "refs/heads/S2"));
  // Checking that the old ref is gone tells a rename from a copy, which would leave both names
  // behind.
  EXPECT_FALSE(has_ref(repo, "refs/heads/S"));
}

// The first half stashes with the box ticked and a message, the second with the form left as it
// opens. Both change a.txt first, because git makes no stash when there is nothing to save.
TEST_F(Forms, StashTakesUntrackedFilesOnlyWhenAsked) {
  repo.write("a.txt", "changed\n");
  repo.write("new.txt", "untracked\n");
  act([](Ruvo& state, ulvo_gui::Window& window, TreeContext& cx) { open_stash_form(state, window, cx); });
  ASSERT_TRUE(ws.standing<asks::Stash>());
  EXPECT_FALSE(ws.standing<asks::Stash>()->include_untracked);
  ws.click("tree-stash-untracked");
  EXPECT_TRUE(ws.standing<asks::Stash>()->include_untracked);
  ws.type(ws.standing<asks::Stash>()->message, " both files ");
  ws.click("tree-form-go");
  // Runs are matched from their first word, and this command starts with a global git option, so
  // that option is the word to look for rather than "stash".
  EXPECT_THAT(form_runs({"--no-literal-pathspecs"}),
              ElementsAre("--no-literal-pathspecs stash push --include-untracked -m both files"));
  EXPECT_FALSE(fs::exists(repo / "new.txt"));
  EXPECT_EQ(repo.read("a.txt"), "a\n");
  EXPECT_EQ(repo.git_line({"stash", "list", "--format=%s"}), "On main: both files");

  repo.write("a.txt", "again\n");
  repo.write("kept.txt", "untracked\n");
  act([](Ruvo& state, ulvo_gui::Window& window, TreeContext& cx) { open_stash_form(state, window, cx); });
  ws.click("tree-form-go");
  // With an empty message and the box unticked neither `-m` nor `--include-untracked` is passed,
  // leaving the bare command, which also lacks the global option seen above.
  EXPECT_THAT(form_runs({"stash push"}), ElementsAre("stash push"));
  EXPECT_TRUE(fs::exists(repo / "kept.txt"));
  EXPECT_EQ(repo.read("a.txt"), "a\n");
}

// A stash names the branch it was made on, not the one current when its form opened: here the
// form opens on main and a switch, slowed, still runs when Go is pressed; the stash waits behind
// it, and the list read afterwards names the branch switched to.
TEST_F(Forms, AStashMadeRightAfterASwitchNamesTheBranchSwitchedTo) {
  // The new branch points at the same commit as main, so the uncommitted change to a.txt carries
  // over the switch without a conflict and is still there to be stashed.
  repo.git({"branch", "topic/tide-tables"});
  repo.write("a.txt", "changed\n");
  act([](Ruvo& state, ulvo_gui::Window& window, TreeContext& cx) { open_stash_form(state, window, cx); });
  ASSERT_TRUE(ws.standing<asks::Stash>());
  ws.type(ws.standing<asks::Stash>()->message, "tide work");
  // The delay keeps the switch running while Go is pressed. Without it the switch could finish
  // first and the test would no longer show that the stash waits in the queue.
  ws.slow("switch", 0.5);
  act([](Ruvo& state, ulvo_gui::Window&, TreeContext& cx) { moves::switch_branch(state, "topic/tide-tables", false, cx); });
  ws.click("tree-form-go");
  // Both conditions are needed: an empty list of waiting jobs says nothing about the one running,
  // and the stash may still be waiting behind the switch.
  ASSERT_TRUE(ws.wait_until([&] { return !ws.current().queue->job_running && ws.current().queue->jobs.empty(); }));
  EXPECT_EQ(repo.git_line({"stash", "list", "--format=%gs"}), "On topic/tide-tables: tide work");
  // The places are loaded explicitly, so the entry checked below comes from a read made after the
  // stash. Its branch and message must come back as two separate values.
  ws.act([](Ruvo& state, TreeContext& cx) { places::load_places(state, 1, cx); });
  ASSERT_TRUE(ws.current().places_state->places);
  // `stashes` is a variant, so the list has to be asked for by type; the pointer is null when it
  // holds something other than a list.
  const auto* stashes = std::get_if<std::vector<recover::StashEntry>>(&ws.current().places_state->places->stashes);
  ASSERT_TRUE(stashes && stashes->size() == 1u);
  EXPECT_EQ(stashes->front().branch, "topic/tide-tables");
  EXPECT_EQ(stashes->front().message, "tide work");

  // A second tab, on a branch of its own: its stash names that branch, in that repository only.
  TestRepo second;
  second.commit_file("m.txt", "m\n", "base");
  second.git({"switch", "-q", "-c", "feature/metric-units"});
  second.write("m.txt", "metres\n");
  ws.open_path(second.dir());
  // The second repository becomes current with id 2, so the form opened next and `ws.current()`
  // both refer to it.
  ASSERT_EQ(ws.tree().current, std::optional<RepoId>(2));
  act([](Ruvo& state, ulvo_gui::Window& window, TreeContext& cx) { open_stash_form(state, window, cx); });
  ws.type(ws.standing<asks::Stash>()->message, "metric work");
  ws.click("tree-form-go");
  ASSERT_TRUE(ws.wait_until([&] { return !ws.current().queue->job_running && ws.current().queue->jobs.empty(); }));
  EXPECT_EQ(second.git_line({"stash", "list", "--format=%gs"}), "On feature/metric-units: metric work");
  // The first repository's list must still hold just its own entry, which shows that the second
  // stash ran in the repository its form was opened for.
  EXPECT_EQ(repo.git_line({"stash", "list", "--format=%gs"}), "On topic/tide-tables: tide work");
}

// The remote form over two bare remotes.
class RemoteForm : public Forms {
 protected:
  // Opens the form to add (no remote given) or change one, overwrites both fields and presses Go.
  // A failed ASSERT here leaves only this helper, so the calling test goes on to its own checks.
  void change(std::optional<network::Remote> remote, const std::string& name, const std::string& url) {
    act([&](Ruvo& state, ulvo_gui::Window& window, TreeContext& cx) { open_remote_form(state, remote, window, cx); });
    ASSERT_TRUE(ws.standing<asks::Remote>());
    ws.type(ws.standing<asks::Remote>()->name, name);
    ws.type(ws.standing<asks::Remote>()->url, url);
    ws.click("tree-form-go");
  }
  std::string remotes() { return repo.git({"remote", "-v"}); }

  // Two distinct repositories give two real URLs, so a change of URL can be seen in git's own
  // list.
  TestRepo first{ulvo_test::RepoOptions{.bare = true}}, second{ulvo_test::RepoOptions{.bare = true}};
};

TEST_F(RemoteForm, AddsChangesAndLeavesAnUnchangedRemoteAlone) {
  const std::string one = first.dir().string(), two = second.dir().string();
  act([](Ruvo& state, ulvo_gui::Window& window, TreeContext& cx) { open_remote_form(state, std::nullopt, window, cx); });
  EXPECT_TRUE(ws.shows("Add a remote"));
  EXPECT_TRUE(ws.shows("Save"));
  ws.type(ws.standing<asks::Remote>()->name, "origin");
  // Only the name is filled in at this point. The refusal leaves the form standing with the name
  // in it, and the URL is then added to the same form.
  ws.click("tree-form-go");
  EXPECT_THAT(ws.toasts(), ElementsAre("A remote needs a name and a URL"));
  ASSERT_TRUE(ws.standing<asks::Remote>());
  ws.type(ws.standing<asks::Remote>()->url, " " + one + " ");
  ws.click("tree-form-go");
  EXPECT_THAT(form_runs({"remote"}), ElementsAre("remote add -- origin " + one));
  EXPECT_EQ(remotes(), "origin\t" + one + " (fetch)\norigin\t" + one + " (push)\n");

  // The record is written by hand to match what git now holds. The later calls do the same, each
  // giving the name and URL that the previous step left behind.
  const network::Remote origin{"origin", {one}, {}};
  act([&](Ruvo& state, ulvo_gui::Window& window, TreeContext& cx) { open_remote_form(state, origin, window, cx); });
  const auto* form = ws.standing<asks::Remote>();
  ASSERT_TRUE(form);
  EXPECT_TRUE(ws.shows("Change origin"));
  EXPECT_EQ(form->name.read(ws.app()).text, "origin");
  EXPECT_EQ(form->url.read(ws.app()).text, one);
  // Go compares the fields with the remote the form was opened for. Equal name and URL queue no
  // command, and the form closes as it does after a success.
  ws.click("tree-form-go");
  EXPECT_FALSE(ws.tree().ask) << "nothing changed: the form closes";
  EXPECT_TRUE(form_runs({"remote"}).empty());

  change(origin, "upstream", one);
  EXPECT_THAT(form_runs({"remote"}), ElementsAre("remote rename -- origin upstream"));

  change(network::Remote{"upstream", {one}, {}}, "mirror", two);
  // The order matters: the rename goes first, so `set-url` must address the remote by its new
  // name. Run the other way round, "mirror" would not exist yet.
  EXPECT_THAT(form_runs({"remote"}), ElementsAre("remote rename -- upstream mirror", "remote set-url -- mirror " + two));
  EXPECT_EQ(remotes(), "mirror\t" + two + " (fetch)\nmirror\t" + two + " (push)\n");

  change(network::Remote{"mirror", {two}, {}}, "mirror", one);
  // With the name unchanged there is no rename, only the new URL.
  EXPECT_THAT(form_runs({"remote"}), ElementsAre("remote set-url -- mirror " + one));
  EXPECT_EQ(remotes(), "mirror\t" + one + " (fetch)\nmirror\t" + one + " (push)\n");
}

// A name that begins with "-" would be an option wherever git hands it on unguarded; it is
// refused whether added or renamed to, and a remote that has one already may still change its URL.
TEST_F(RemoteForm, ANewNameThatBeginsWithADashIsRefused) {
  const std::string one = first.dir().string(), two = second.dir().string();
  const std::string hostile = "--upload-pack=" + (repo.dir() / "script").string();
  // The leading blank shows that the check looks at the trimmed name; tested as typed, the text
  // would begin with a blank and pass.
  change(std::nullopt, " " + hostile, one);
  EXPECT_THAT(ws.toasts(), ElementsAre("A remote's name cannot begin with \"-\""));
  EXPECT_TRUE(ws.standing<asks::Remote>()) << "the form stays with what was typed";
  EXPECT_TRUE(form_runs({"remote"}).empty());

  repo.git({"remote", "add", "origin", one});
  // Renaming goes through the same check as adding. The remote is real, so the unchanged list
  // below shows that the refusal left it alone.
  change(network::Remote{"origin", {one}, {}}, "-x", one);
  EXPECT_TRUE(form_runs({"remote"}).empty());
  EXPECT_EQ(repo.git({"remote"}), "origin\n");

  // Writing the config key directly makes a remote with such a name without going through `git
  // remote add` or the form.
  repo.git({"config", "remote.-x.url", one});
  // The name stays as it was, so the check for new names does not apply. The `--` in the command
  // makes git read "-x" as the remote rather than as an option.
  change(network::Remote{"-x", {one}, {}}, "-x", two);
  EXPECT_THAT(form_runs({"remote"}), ElementsAre("remote set-url -- -x " + two));
  EXPECT_EQ(repo.git_line({"config", "remote.-x.url"}), two);
}

// The worktree form as the folder panel opens it.
class WorktreeForm : public Forms {
 protected:
  void add(const fs::path& folder, const std::string& branch, bool new_branch) {
    ws.main->tree.update(ws.app(), [&](Ruvo& state, TreeContext& cx) {
      // The ask is set in the state directly, for repository 1 and with the new-branch choice on.
      // That is why the helper clicks the box only to turn the choice off.
      state.ask = asks::Ask(asks::Worktree{folder, new_form_input("", "tree.worktree.branch", ws.w->window(), cx), 1, true});
      // The window redraws on this notification, and the settle that follows lets the form appear
      // before the typing and clicks that need it.
      cx.notify();
    });
    ws.settle();
    ws.type(ws.standing<asks::Worktree>()->branch, branch);
    if (!new_branch) ws.click("tree-worktree-new");
    ws.click("tree-form-go");
  }
  // The folder is a sibling of the repository, outside its working tree, and is prefixed with the
  // repository's own folder name to keep it apart from other tests' folders.
  fs::path beside(const std::string& name) { return repo.dir().parent_path() / (repo.dir().filename().string() + name); }
};

TEST_F(WorktreeForm, AddsDetachedNewOrExistingBranchWorktrees) {
  const fs::path detached = beside("-detached"), fresh = beside("-fresh"), existing = beside("-existing");
  // A blank branch name means a detached worktree even though the new-branch choice is on; the
  // name is trimmed before that is decided.
  add(detached, "  ", true);
  EXPECT_THAT(form_runs({"worktree"}), ElementsAre("worktree add --detach -- " + detached.string()));
  add(fresh, " wt-branch ", true);
  EXPECT_THAT(form_runs({"worktree"}), ElementsAre("worktree add -b wt-branch -- " + fresh.string()));
  // S can be used because no worktree has it checked out; git refuses a branch that is already
  // checked out elsewhere. In this form the branch comes after the folder, without `-b`.
  add(existing, "S", false);
  EXPECT_THAT(form_runs({"worktree"}), ElementsAre("worktree add -- " + existing.string() + " S"));
  EXPECT_FALSE(ws.tree().ask);
  const std::string listed = repo.git({"worktree", "list", "--porcelain"});
  // Git lists the resolved path, which differs from the one typed when the temporary folder lies
  // behind a symbolic link, hence `canonical`.
  EXPECT_THAT(listed, HasSubstr("worktree " + fs::canonical(detached).string() + "\nHEAD " + base + "\ndetached"));
  EXPECT_THAT(listed, HasSubstr("worktree " + fs::canonical(fresh).string() + "\nHEAD " + base + "\nbranch refs/heads/wt-branch"));
  EXPECT_THAT(listed, HasSubstr("worktree " + fs::canonical(existing).string() + "\nHEAD " + base + "\nbranch refs/heads/S"));
}

TEST_F(WorktreeForm, AFolderWhoseNameIsNotUtf8GetsItsWorktreeThere) {
  // The bytes FF and FE occur nowhere in valid UTF-8, so this path survives only if it reaches git
  // as raw bytes instead of passing through a text conversion.
  const fs::path folder = beside("-\xff\xfe");
  add(folder, "", true);
  EXPECT_FALSE(ws.tree().ask) << "no failure";
  EXPECT_TRUE(fs::exists(folder / "a.txt"));
  // EF BF BD is the UTF-8 form of the replacement character U+FFFD. A lossy conversion would have
  // turned the two bad bytes into two of these and made the worktree in that folder.
  EXPECT_FALSE(fs::exists(beside("-\xEF\xBF\xBD\xEF\xBF\xBD")));
}

// The chooser offers what the last refs load put in the state, so the refs are loaded again after
// each change to the repository. It is tried with nothing loaded, with local branches only, and
// with two remote branches.
TEST_F(Forms, TheUpstreamChooserNeedsRemoteBranchesAndAPickSetsTheUpstream) {
  act([](Ruvo& state, ulvo_gui::Window&, TreeContext& cx) { open_upstream_chooser(state, "main", cx); });
  EXPECT_FALSE(ws.tree().ask);
  EXPECT_THAT(ws.toasts(), ElementsAre("No remote branches; fetch first"));

  act([](Ruvo& state, ulvo_gui::Window&, TreeContext& cx) { moves::load_refs(state, 1, cx); });
  act([](Ruvo& state, ulvo_gui::Window&, TreeContext& cx) { open_upstream_chooser(state, "main", cx); });
  EXPECT_FALSE(ws.tree().ask) << "only local branches";

  TestRepo bare{ulvo_test::RepoOptions{.bare = true}};
  repo.git({"remote", "add", "origin", bare.dir().string()});
  // The same commit is pushed under two names, giving a choice where the pick, origin/feature,
  // differs from the branch's own name.
  repo.git({"push", "-q", "origin", "main", "main:feature"});
  repo.git({"fetch", "-q", "origin"});
  act([](Ruvo& state, ulvo_gui::Window&, TreeContext& cx) { moves::load_refs(state, 1, cx); });
  act([](Ruvo& state, ulvo_gui::Window&, TreeContext& cx) { open_upstream_chooser(state, "main", cx); });
  const auto* choose = ws.standing<asks::Choose>();
  ASSERT_TRUE(choose);
  EXPECT_EQ(choose->purpose, asks::ChoosePurpose::SetUpstream);
  EXPECT_EQ(choose->title, "Which remote branch does main track?");
  EXPECT_THAT(choose->items, ElementsAre("origin/feature", "origin/main"));
  EXPECT_TRUE(ws.shows("origin/feature"));
  // Drops the runs made while loading and opening, leaving only what the pick itself queues.
  ws.forget_runs();
  ws.click(ElementId("tree-choice", 0));
  EXPECT_FALSE(ws.tree().ask);
  // The item shows the short name but the command uses the full ref, so a local branch that
  // happened to be called "origin/feature" could not be taken instead.
  EXPECT_THAT(form_runs({"branch"}), ElementsAre("branch --set-upstream-to=refs/remotes/origin/feature -- main"));
  EXPECT_EQ(repo.git_line({"rev-parse", "--abbrev-ref", "main@{upstream}"}), "origin/feature");
}

TEST_F(Forms, TheIdentityDialogSavesThroughItsOwnButton) {
  act([](Ruvo& state, ulvo_gui::Window& window, TreeContext& cx) { committing::open_identity_dialog(state, window, cx); });
  ASSERT_TRUE(ws.standing<asks::Identity>());
  EXPECT_TRUE(ws.shows("Commit identity"));
  ws.type(ws.standing<asks::Identity>()->name, " Ada ");
  ws.type(ws.standing<asks::Identity>()->email, "ada@example.org");
  ws.click("tree-identity-save");
  EXPECT_FALSE(ws.tree().ask);
  // `--local` reads only the repository's own config, so a value from the user's global file could
  // not satisfy this check.
  EXPECT_EQ(repo.git_line({"config", "--local", "user.name"}), "Ada");
  EXPECT_EQ(repo.git_line({"config", "--local", "user.email"}), "ada@example.org");
}

// The identity dialog says where the identity it shows is set, starts with that choice, writes
// only what the user changed, and takes Enter in either field.
TEST_F(Forms, TheIdentityDialogSaysWhereItsIdentityIsSetAndWritesOnlyWhatChanged) {
  const auto open_dialog = [&] {
    act([](Ruvo& state, ulvo_gui::Window& window, TreeContext& cx) { committing::open_identity_dialog(state, window, cx); });
    return ws.standing<asks::Identity>();
  };
  // The config runs that write, since the last look; the identity is read again after a save.
  const auto config_writes = [&] {
    std::vector<std::string> out;
    for (auto& run : form_runs({"config"})) {
      // Reads are told from writes by " --get" in the command. They have to be skipped because the
      // identity is read again after a save, which would otherwise count as a write.
      if (run.find(" --get") == std::string::npos) out.push_back(std::move(run));
    }
    ws.forget_runs();
    return out;
  };
  // Set in the repository: shown so, unticked; Save as shown writes nothing.
  ASSERT_TRUE(open_dialog());
  EXPECT_TRUE(ws.shows("Set for: this repository"));
  EXPECT_FALSE(ws.standing<asks::Identity>()->global);
  ws.click("tree-identity-save");
  EXPECT_FALSE(ws.tree().ask);
  EXPECT_TRUE(config_writes().empty()) << "nothing changed, nothing written";
  // One field changed: only it is written, and Enter in the email field saves.
  ASSERT_TRUE(open_dialog());
  ws.type(ws.standing<asks::Identity>()->email, "ada@work.example");
  // The dialog opens with the name field focused, so the focus is moved to show that Enter saves
  // from the email field too.
  ws.standing<asks::Identity>()->email.read(ws.app()).focus_handle.focus(ws.w->window());
  ws.settle();
  ws.keys("enter");
  EXPECT_FALSE(ws.tree().ask);
  // Only the email differs from what was shown, so there is no write for user.name. Without
  // `--global` the value goes into the repository's config.
  EXPECT_THAT(config_writes(), ElementsAre("config user.email ada@work.example"));

  // Set for all repositories only: shown so, ticked; Save as shown copies nothing into the
  // repository.
  repo.git({"config", "--unset", "user.name"});
  repo.git({"config", "--unset", "user.email"});
  fs::create_directories(ws.dir / "home");
  ulvo_test::write_file(ws.dir / "home" / ".gitconfig", "[user]\n\tname = Grace\n\temail = grace@example.org\n");
  // The state still holds the identity read earlier, and the config was changed behind its back,
  // so it has to be loaded again before the dialog opens.
  ws.act([](Ruvo& state, TreeContext& cx) { committing::load_identity(state, 1, cx); });
  ws.settle();
  ASSERT_TRUE(open_dialog());
  EXPECT_TRUE(ws.shows("Set for: all repositories"));
  EXPECT_TRUE(ws.standing<asks::Identity>()->global);
  EXPECT_EQ(ws.standing<asks::Identity>()->name.read(ws.app()).text, "Grace");
  ws.keys("enter");
  EXPECT_FALSE(ws.tree().ask);
  EXPECT_TRUE(config_writes().empty());
  // The key must be missing, not merely different: a copy of the global name would keep overriding
  // the global file after that is changed.
  EXPECT_FALSE(repo.git_result({"config", "--local", "user.name"}).exit_code == 0) << "no copy in .git/config";
}

// Enter in the field a form names first is its Go button, in every form dialog.
TEST_F(Forms, EnterInTheNamedFieldSubmitsEveryForm) {
  using Open = std::function<void(Ruvo&, ulvo_gui::Window&, TreeContext&)>;
  struct Case {
    std::string form;
    Open open;
    // Fills the fields and gives the one Enter is pressed in.
    std::function<const asks::Input*()> fill;
    std::function<bool()> done;
  };
  const fs::path folder = repo.dir().parent_path() / (repo.dir().filename().string() + "-enter");
  // Gives the stash case something to stash. The branch case before it switches to a new branch at
  // the same commit, which leaves this change in place.
  repo.write("a.txt", "changed\n");
  const std::vector<Case> cases{
      {"new branch", [](Ruvo& t, ulvo_gui::Window& w, TreeContext& cx) { open_branch_form(t, std::nullopt, w, cx); },
       [&] {
         ws.type(ws.standing<asks::NewBranch>()->name, "by-enter");
         return &ws.standing<asks::NewBranch>()->name;
       },
       [&] { return has_ref(repo, "refs/heads/by-enter"); }},
      {"new tag", [](Ruvo& t, ulvo_gui::Window& w, TreeContext& cx) { open_tag_form(t, std::nullopt, w, cx); },
       [&] {
         ws.type(ws.standing<asks::NewTag>()->name, "v-enter");
         return &ws.standing<asks::NewTag>()->name;
       },
       [&] { return has_ref(repo, "refs/tags/v-enter"); }},
      {"rename", [](Ruvo& t, ulvo_gui::Window& w, TreeContext& cx) { open_rename_form(t, "S", w, cx); },
       [&] {
         ws.type(ws.standing<asks::Rename>()->name, "S-renamed");
         return &ws.standing<asks::Rename>()->name;
       },
       [&] { return has_ref(repo, "refs/heads/S-renamed"); }},
      {"stash", [](Ruvo& t, ulvo_gui::Window& w, TreeContext& cx) { open_stash_form(t, w, cx); },
       [&] {
         ws.type(ws.standing<asks::Stash>()->message, "kept by enter");
         return &ws.standing<asks::Stash>()->message;
       },
       [&] { return repo.git({"stash", "list"}).find("kept by enter") != std::string::npos; }},
      {"remote", [](Ruvo& t, ulvo_gui::Window& w, TreeContext& cx) { open_remote_form(t, std::nullopt, w, cx); },
       [&] {
         ws.type(ws.standing<asks::Remote>()->url, "https://example.invalid/enter.git");
         ws.type(ws.standing<asks::Remote>()->name, "by-enter");
         return &ws.standing<asks::Remote>()->name;
       },
       [&] { return repo.git({"remote"}) == "by-enter\n"; }},
      {"worktree",
       [&](Ruvo& t, ulvo_gui::Window& w, TreeContext& cx) {
         t.ask = asks::Ask(asks::Worktree{folder, new_form_input("", "tree.worktree.branch", w, cx), 1, true});
         cx.notify();
       },
       [&] {
         ws.type(ws.standing<asks::Worktree>()->branch, "wt-enter");
         return &ws.standing<asks::Worktree>()->branch;
       },
       [&] { return has_ref(repo, "refs/heads/wt-enter") && fs::exists(folder / "a.txt"); }},
      {"identity", [](Ruvo& t, ulvo_gui::Window& w, TreeContext& cx) { committing::open_identity_dialog(t, w, cx); },
       [&] {
         ws.type(ws.standing<asks::Identity>()->email, "ada@example.org");
         ws.type(ws.standing<asks::Identity>()->name, "Ada");
         return &ws.standing<asks::Identity>()->name;
       },
       [&] { return repo.git_line({"config", "--local", "user.name"}) == "Ada"; }},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(one.form);
    act(one.open);
    ASSERT_TRUE(ws.tree().ask);
    const asks::Input* field = one.fill();
    ASSERT_TRUE(field);
    // Checked before the key is sent, because Enter goes to whichever field has the focus; a
    // failure here explains the ones that would follow.
    EXPECT_TRUE(field->read(ws.app()).focus_handle.is_focused(ws.w->window())) << "the named field has the focus";
    ws.keys("enter");
    EXPECT_FALSE(ws.tree().ask);
    EXPECT_TRUE(one.done());
  }

  // A refused check keeps the form, as its Go button does.
  act([](Ruvo& state, ulvo_gui::Window& window, TreeContext& cx) { open_branch_form(state, std::nullopt, window, cx); });
  ws.type(ws.standing<asks::NewBranch>()->name, "  ");
  ws.keys("enter");
  EXPECT_THAT(ws.toasts(), ElementsAre("Enter a name."));
  EXPECT_TRUE(ws.standing<asks::NewBranch>());
}

TEST_F(Forms, NothingOpensWithoutACurrentRepository) {
  // This is the only repository open, so closing it leaves none current.
  act([](Ruvo& state, ulvo_gui::Window&, TreeContext& cx) { close_repo(state, 1, cx); });
  act([](Ruvo& state, ulvo_gui::Window& window, TreeContext& cx) {
    open_branch_form(state, "S", window, cx);
    open_tag_form(state, std::nullopt, window, cx);
    open_rename_form(state, "S", window, cx);
    open_stash_form(state, window, cx);
    open_remote_form(state, std::nullopt, window, cx);
    // The confirmation dialog is held to the same rule as the forms: with no repository to run in,
    // it must not ask.
    asks::confirm_then_run(state, "tree.rebase", "x", {"rebase", "x"}, cx);
  });
  EXPECT_FALSE(ws.tree().ask);
}

// A form never outlives its repository: closing the repository closes the form, and nothing is
// queued.
TEST_F(Forms, ClosingTheRepositoryClosesItsFormAndQueuesNothing) {
  act([](Ruvo& state, ulvo_gui::Window& window, TreeContext& cx) { open_branch_form(state, std::nullopt, window, cx); });
  ws.type(ws.standing<asks::NewBranch>()->name, "late");
  // Cleared before the close, so the check below covers just what closing causes. A job queued
  // from the typed name would appear as a `switch` run.
  ws.forget_runs();
  act([](Ruvo& state, ulvo_gui::Window&, TreeContext& cx) { close_repo(state, 1, cx); });
  EXPECT_FALSE(ws.tree().ask);
  EXPECT_FALSE(ws.drawn("tree-form-go"));
  EXPECT_TRUE(form_runs({"switch"}).empty());
  // Closing a repository under an open form is not an error for the user, so the form goes without
  // a message.
  EXPECT_TRUE(ws.toasts().empty());
}

}  // namespace
}  // namespace ulvo_tree::tree
