// Network runs, pushes, force pushes and clones of the workspace in its main window, against
// local bare remotes, with a git that logs every run and sleeps where a test slows it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "apps/ulvo-tree/src/dialogs/ask_forms.h"
#include "apps/ulvo-tree/src/tests/tracked.h"
#include "apps/ulvo-tree/src/tests/workspace_window.h"
#include "apps/ulvo-tree/src/workspace/changes/change_actions.h"
#include "apps/ulvo-tree/src/workspace/job_records.h"
#include "apps/ulvo-tree/src/workspace/network/cloning.h"
#include "apps/ulvo-tree/src/workspace/network/network_push.h"
#include "apps/ulvo-tree/src/workspace/network/network_runs.h"
#include "apps/ulvo-tree/src/workspace/opening.h"
#include "apps/ulvo-tree/src/workspace/queue.h"
#include "apps/ulvo-tree/src/workspace/refresh.h"
#include "libs/ulvo-gui/decorations.h"
#include "tests/support/git_repo.h"
#include "tests/support/log_capture.h"

namespace ulvo_tree::tree {
namespace {

using ::testing::AnyOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ulvo_gui::ElementId;
using ulvo_test::TestRepo;
namespace text = ulvo_components::forms::text;

constexpr std::string_view kRunningLogTarget = "ulvo_tree::running";

// Looks at the running job alone, not at those waiting. A test that queues several jobs therefore
// also waits for `queue->jobs` to be empty.
bool idle(Workspace& ws) { return !ws.current().queue->job_running && !ws.current().queue->remote_run; }

// Wraps arguments as `network::remote_job` does, so a test can put an exact git command on the
// queue without going through the start functions.
job::Job remote_job(std::vector<std::string> argv) {
  return job::RemoteJob{std::move(argv)};
}

// `fn(tree, window, cx)` on the workspace, with the main window (the forms make their inputs in it).
template <class F>
void main_window_act(Workspace& ws, F fn) {
  // The window is taken before `act`, whose callback gets only the tree and its context.
  ulvo_gui::Window& window = ws.w->window();
  ws.act([&](Ruvo& state, TreeContext& cx) { fn(state, window, cx); });
}

// Goes through the real clicks rather than calling start_fetch_all, so it also covers the way from
// the menu to the command. The runs of opening the repository are forgotten first, which leaves
// the list to hold what came after the click.
TEST(NetworkRuns, RepositoryFetchInTheMenuBarFetchesEveryRemoteOfTheCurrentRepository) {
  Workspace ws;
  Tracked remote;
  ws.open({remote.work.dir().string()});
  ws.forget_runs();
  ws.w->input.click(ElementId("title", 2));
  ws.w->harness.advance_ms(300);
  ws.w->input.click(ElementId("row", 3));
  ASSERT_TRUE(ws.wait_until([&] { return idle(ws); }));
  EXPECT_THAT(ws.runs("fetch"), ElementsAre("fetch --progress -- origin"));
  EXPECT_FALSE(ws.tree().ask);
}

// A remote whose name is an option of git's, written into the configuration by hand or by another
// program: a fetch of all remotes names each after "--", so the name's program never runs and
// both remotes are fetched; a pull fetches its own remote alone even when fetch.all is set.
TEST(NetworkRuns, FetchingAllRemotesOrPullingRunsNothingAHostileRemoteNameAsks) {
  // The script proves itself by a side effect: if git ever takes the remote's name as an option
  // and runs it, the file `ran` appears. Its exit code 1 would make that fetch fail as well, and a
  // failure would leave a dialog.
  Workspace ws;
  Tracked remote;
  const fs::path marker = remote.others / "ran";
  const fs::path script = remote.others / "script";
  ulvo_test::write_file(script, "#!/bin/sh\ntouch '" + marker.string() + "'\nexit 1\n");
  fs::permissions(script, fs::perms::owner_all);
  const std::string hostile = "--upload-pack=" + script.string();
  remote.work.git({"config", "remote." + hostile + ".url", remote.bare.dir().string()});
  // The refspec stores this remote's branches under `refs/remotes/hostile/`, a plain path, so the
  // test can later read `refs/remotes/hostile/main` and show that the oddly named remote was
  // really fetched, not merely skipped.
  remote.work.git({"config", "remote." + hostile + ".fetch", "+refs/heads/*:refs/remotes/hostile/*"});
  ws.open({remote.work.dir().string()});
  ws.forget_runs();
  ws.act([](Ruvo& state, TreeContext& cx) { network::start_fetch_all(state, cx); });
  // Two fetches are queued here, one for each remote, so a moment with nothing running is not
  // enough: the queue must be empty too.
  ASSERT_TRUE(ws.wait_until([&] { return idle(ws) && ws.current().queue->jobs.empty(); }));
  EXPECT_THAT(ws.runs("fetch"), ElementsAre("fetch --progress -- " + hostile, "fetch --progress -- origin"));
  EXPECT_FALSE(fs::exists(marker)) << "the name ran its program";
  EXPECT_FALSE(ws.tree().ask);
  EXPECT_EQ(remote.work.git_line({"rev-parse", "refs/remotes/hostile/main"}), remote.remote_main());

  // A pull where the configuration asks every fetch to fetch all remotes.
  remote.work.git({"config", "fetch.all", "true"});
  ws.forget_runs();
  ws.act([](Ruvo& state, TreeContext& cx) { network::start_pull(state, cx); });
  ASSERT_TRUE(ws.wait_until([&] { return idle(ws) && ws.current().queue->jobs.empty(); }));
  // `--no-all` on the command line overrides the `fetch.all` set just above. Without it the pull's
  // own fetch would go through all remotes and meet the option-like name after all.
  EXPECT_THAT(ws.runs("pull"), ElementsAre("pull --progress --no-all"));
  EXPECT_FALSE(fs::exists(marker)) << "the pull's fetch ran the name's program";
  EXPECT_FALSE(ws.tree().ask);
}

// Covers the stop branch of finish_remote_run from the outside: the toast in place of a failure
// dialog, the emptied queue, the fresh read of the repository and the end of git's process group.
TEST(NetworkRuns, AStoppedPullSaysStoppedDropsTheFetchBehindItAndLeavesNoGit) {
  Workspace ws;
  Tracked remote;
  // Slowed so that the pull is still running when the stop is asked; otherwise it could succeed
  // first and take the normal end.
  ws.slow("pull", 30);
  ws.open({remote.work.dir().string()});
  ws.forget_runs();
  ws.act([](Ruvo& state, TreeContext& cx) {
    network::start_pull(state, cx);
    network::start_fetch_all(state, cx);
  });
  const std::string waiting = "pull in " + real(remote.work.dir()).string();
  // Waiting for this exact line shows that git is up and that its output has reached the UI
  // thread. Only then is there a run to stop. The path goes through `real` because the line
  // carries the resolved folder.
  ASSERT_TRUE(ws.wait_until([&] { return ws.current().queue->remote_run && ws.current().queue->remote_run->progress == waiting; }));
  EXPECT_EQ(ws.current().queue->remote_run->name, "pull");
  EXPECT_EQ(ws.current().queue->jobs.size(), 1u);  // the fetch waits behind it
  // Read now, since the record holding the handle is gone once the run ends. The number serves
  // twice: in the expected log message and in the check that the group has died.
  const pid_t group = ws.current().queue->remote_run->run->pid();

  ulvo_test::LogCapture log;
  ws.act([](Ruvo& state, TreeContext& cx) { stop_remote_run(state, 1, cx); });
  ASSERT_TRUE(ws.wait_until([&] { return idle(ws); }));
  EXPECT_THAT(ws.toasts(), ElementsAre("Stopped"));
  EXPECT_FALSE(ws.tree().ask);
  EXPECT_TRUE(ws.current().queue->jobs.empty());
  EXPECT_THAT(log.messages(kRunningLogTarget), Contains("tree: git " + std::to_string(group) + " asked to stop"));
  EXPECT_THAT(log.messages(kLogTarget), Contains("tree: Stopped"));
  // Waited for rather than checked at once, because the group's last process may outlive the
  // moment the workspace turns idle.
  EXPECT_TRUE(ws.wait_until([&] { return !group_alive(group); }));
  // The stop counted as the end of the job: the repository was read again, the fetch never ran.
  EXPECT_THAT(ws.runs(""), Contains(::testing::StartsWith("status")));
  EXPECT_TRUE(ws.runs("fetch").empty());
}

// finish_remote_run treats a run as stopped when the flag is set and the outcome has an error.
// This test sets the flag on a run that succeeds, so neither the "Stopped" toast nor a dialog may
// appear, and the tag job must still run.
TEST(NetworkRuns, AStopAskedOfARunThatSucceedsAnywayChangesNothing) {
  Workspace ws;
  Tracked remote;
  // Leaves time to find the running fetch and set its flag before it ends.
  ws.slow("fetch", 1);
  ws.open({remote.work.dir().string()});
  ws.forget_runs();
  ws.act([](Ruvo& state, TreeContext& cx) {
    network::start_fetch_all(state, cx);
    work::enqueue_job(state, 1, job::GitJob{{"tag", "after"}}, cx);
  });
  ASSERT_TRUE(ws.wait_until([&] { return ws.current().queue->remote_run && !ws.current().queue->remote_run->progress.empty(); }));
  // As when the stop's signal found git already ended: the flag stands, the run succeeded.
  ws.act([](Ruvo& state, TreeContext&) { find_repo(state, 1)->queue->remote_run->stop_asked = true; });
  ASSERT_TRUE(ws.wait_until([&] { return idle(ws) && ws.current().queue->jobs.empty(); }));
  EXPECT_TRUE(ws.toasts().empty());
  EXPECT_FALSE(ws.tree().ask);
  EXPECT_THAT(ws.runs("tag"), ElementsAre("tag after"));
}

// Each repository has its own queue and its own `remote_run`, so a fetch in one neither waits for
// the other nor writes into its progress line.
TEST(NetworkRuns, TwoRepositoriesFetchAtOnceEachWithItsOwnLines) {
  Workspace ws;
  Tracked first, second;
  ws.slow("fetch", 3);
  ws.open({first.work.dir().string(), second.work.dir().string()});
  ws.act([](Ruvo& state, TreeContext& cx) {
    for (RepoId id : {RepoId(1), RepoId(2)}) {
      // start_fetch_all works on the current repository, hence the switch. It captures that
      // repository's id for the callback of its background read, so the second switch does not
      // redirect the first fetch.
      switch_repo(state, id, cx);
      network::start_fetch_all(state, cx);
    }
  });
  // Gives an empty string when the repository or its run is missing, so the polling below can ask
  // at any time without touching an absent record.
  auto progress = [&](RepoId id) {
    const OpenRepo* repo = find_repo(ws.tree(), id);
    return repo && repo->queue->remote_run ? repo->queue->remote_run->progress : std::string();
  };
  // Both lines must be present at the same moment, which is possible only while both runs are
  // alive. Two fetches made one after the other would not pass.
  ASSERT_TRUE(ws.wait_until([&] { return !progress(1).empty() && !progress(2).empty(); }));
  EXPECT_EQ(progress(1), "fetch in " + real(first.work.dir()).string());
  EXPECT_EQ(progress(2), "fetch in " + real(second.work.dir()).string());
  ASSERT_TRUE(ws.wait_until([&] {
    return !find_repo(ws.tree(), 1)->queue->job_running && !find_repo(ws.tree(), 2)->queue->job_running;
  }));
  EXPECT_FALSE(ws.tree().ask);
  EXPECT_TRUE(ws.toasts().empty());
}

// Asks for the single remote by name, without the list of remotes being read first. Git takes `-x`
// as a name only because it stands after "--"; the ref read at the end proves that this remote's
// branches arrived.
TEST(NetworkRuns, ARemoteNamedLikeAnOptionIsFetchedAsAName) {
  Workspace ws;
  Tracked remote;
  remote.work.git({"config", "remote.-x.url", remote.bare.dir().string()});
  remote.work.git({"config", "remote.-x.fetch", "+refs/heads/*:refs/remotes/-x/*"});
  ws.open({remote.work.dir().string()});
  ws.forget_runs();
  ws.act([](Ruvo& state, TreeContext& cx) { network::fetch_remote(state, "-x", cx); });
  ASSERT_TRUE(ws.wait_until([&] { return idle(ws); }));
  EXPECT_THAT(ws.runs("fetch"), ElementsAre("fetch --progress -- -x"));
  EXPECT_FALSE(ws.tree().ask);
  EXPECT_EQ(remote.work.git_line({"rev-parse", "refs/remotes/-x/main"}), remote.remote_main());
}

// Both clones change f.txt from the same starting commit, and theirs is pushed first, so the pull
// has to merge two versions of one file. The conflict travels as `outcome.conflicts` and ends in a
// toast; the failure dialog stays away.
TEST(NetworkRuns, APullThatMeetsConflictsStopsOnThem) {
  Workspace ws;
  Tracked remote;
  auto other = remote.other();
  other->commit_file("f.txt", "theirs\n", "theirs");
  other->git({"push", "-q", "origin", "main"});
  remote.work.commit_file("f.txt", "ours\n", "ours");
  // Chooses a merge explicitly. With diverged branches and no choice configured, git may refuse
  // the pull before any conflict arises, and the user's global settings could choose a rebase.
  remote.work.git({"config", "pull.rebase", "false"});
  ws.open({remote.work.dir().string()});
  ws.act([](Ruvo& state, TreeContext& cx) { network::start_pull(state, cx); });
  ASSERT_TRUE(ws.wait_until([&] { return idle(ws); }));
  EXPECT_THAT(ws.toasts(), ElementsAre("Stopped on conflicts. Resolve them, then continue."));
  EXPECT_FALSE(ws.tree().ask);
}

// A push refused by the remote while the New Tag form holds what the user typed: the form and its
// text stay, and the failure comes as an error toast with git's first line.
TEST(Pushing, AFailedPushLeavesAStandingFormAndItsTextAndToastsTheFailure) {
  // The other clone pushes first and this one commits on the older state, so the remote refuses
  // the push as not a fast-forward.
  Workspace ws;
  Tracked remote;
  auto other = remote.other();
  other->commit_file("f.txt", "theirs\n", "theirs");
  other->git({"push", "-q", "origin", "main"});
  remote.work.commit_file("f.txt", "ours\n", "ours");
  ws.open({remote.work.dir().string()});
  main_window_act(ws, [](Ruvo& state, ulvo_gui::Window& window, TreeContext& cx) { open_tag_form(state, std::nullopt, window, cx); });
  ASSERT_TRUE(ws.tree().ask && std::holds_alternative<asks::NewTag>(*ws.tree().ask));
  // A copy of the form's input handle. Text set through it lands in the standing form, which is
  // why the form can be read again after the push to see whether the text survived.
  const asks::Input name = std::get<asks::NewTag>(*ws.tree().ask).name;
  name.update(ws.app(), [](ulvo_components::forms::text::TextInput& state, ulvo_components::forms::text::TextInputContext& icx) {
    ulvo_components::forms::text::text_input_set_text(state, "v1.0-typed", icx);
  });
  // Queued directly with a remote and a branch, so the job starts while the form is open and
  // nothing but its failure can touch the dialog slot.
  ws.act([](Ruvo& state, TreeContext& cx) { work::enqueue_job(state, 1, remote_job({"push", "--progress", "origin", "main"}), cx); });
  ASSERT_TRUE(ws.wait_until([&] { return idle(ws); }));
  ASSERT_TRUE(ws.tree().ask);
  ASSERT_TRUE(std::holds_alternative<asks::NewTag>(*ws.tree().ask));
  EXPECT_EQ(std::get<asks::NewTag>(*ws.tree().ask).name.read(ws.app()).text, "v1.0-typed");
  // With the slot taken by the form, the failure has to come as a toast. Git's refusal spans
  // several lines; the toast may carry a single one, so no line break is allowed in it.
  ASSERT_EQ(ws.toasts().size(), 1u);
  EXPECT_THAT(ws.toasts()[0], ::testing::StartsWith("Git did not do it: "));
  EXPECT_EQ(ws.toasts()[0].find('\n'), std::string::npos) << "git's first line alone";
}

// Makes two rounds with the same local commit. In the first, the preview knows the remote only as
// this clone last saw it, so the lease names an old commit and git refuses. After a fetch, the new
// preview names the commit really there, lists it as lost, and the push goes through.
TEST(Pushing, AForcePushIsRefusedByTheLeaseUntilAFetchHasSeenTheRemote) {
  Workspace ws;
  Tracked remote;
  auto other = remote.other();
  other->commit_file("g.txt", "theirs\n", "theirs");
  other->git({"push", "-q", "origin", "main"});
  const std::string theirs = remote.remote_main();
  // The remote-tracking ref still points to the commit from before the other clone's push, so
  // `seen` and `theirs` differ. That difference is what the lease has to catch.
  const std::string seen = remote.work.git_line({"rev-parse", "origin/main"});
  const std::string mine = remote.work.commit_file("f.txt", "mine\n", "mine");
  ws.open({remote.work.dir().string()});

  // Runs the check and returns the preview its dialog holds. The preview is copied before `ask` is
  // reset, because `dialog` points into that slot. The slot is emptied so that a later dialog can
  // only come from the push itself.
  auto checked = [&]() -> network::PushPreview {
    ws.act([](Ruvo& state, TreeContext& cx) { network::check_force_push(state, cx); });
    const auto* dialog = ws.tree().ask ? std::get_if<asks::ForcePush>(&*ws.tree().ask) : nullptr;
    if (!dialog) {
      ADD_FAILURE() << "no force push dialog";
      return {};
    }
    EXPECT_EQ(dialog->repo, 1u);
    network::PushPreview preview = dialog->preview;
    ws.act([](Ruvo& state, TreeContext&) { state.ask.reset(); });
    return preview;
  };
  // Queued as the dialog's button queues it.
  auto force = [&](const network::PushPreview& preview) {
    // The arguments come from the preview passed in, not from the repository's present state, so a
    // stale preview keeps its stale lease.
    ws.act([&](Ruvo& state, TreeContext& cx) { work::enqueue_job(state, 1, remote_job(network::force_push_args(preview)), cx); });
    return ws.wait_until([&] { return idle(ws); });
  };

  network::PushPreview stale = checked();
  EXPECT_EQ(stale.upstream_oid, seen);
  EXPECT_EQ(stale.head_oid, mine);
  EXPECT_TRUE(stale.lost_commits.empty());  // this clone has not seen their commit
  ASSERT_TRUE(force(stale));
  ASSERT_TRUE(ws.tree().ask);
  const auto* failed = std::get_if<asks::Failed>(&*ws.tree().ask);
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->title, "Git did not do it");
  // "stale info" is git's own wording for a lease that does not match. The remote still being at
  // `theirs` shows that the refused push overwrote nothing.
  EXPECT_THAT(failed->message, HasSubstr("stale info"));
  EXPECT_EQ(remote.remote_main(), theirs);
  ws.act([](Ruvo& state, TreeContext&) { state.ask.reset(); });

  // Moves `origin/main` on to `theirs`. From here on the clone has the other commit, so the
  // preview can count it among those a forced push would lose.
  ws.act([](Ruvo& state, TreeContext& cx) { network::start_fetch_all(state, cx); });
  ASSERT_TRUE(ws.wait_until([&] { return idle(ws); }));
  network::PushPreview fresh = checked();
  EXPECT_EQ(fresh.upstream_oid, theirs);
  ASSERT_EQ(fresh.lost_commits.size(), 1u);
  EXPECT_THAT(fresh.lost_commits[0], HasSubstr("theirs"));
  ws.forget_runs();
  ASSERT_TRUE(force(fresh));
  EXPECT_FALSE(ws.tree().ask);
  EXPECT_EQ(remote.remote_main(), mine);
  // The source side of the refspec is the commit id of the preview, not a branch name, so what is
  // sent is the commit the dialog described even if the branch moves on in the meantime. The lease
  // likewise spells out the expected remote commit instead of leaving git to look it up in the
  // tracking ref.
  EXPECT_THAT(ws.runs("push"), ElementsAre("push --progress --force-with-lease=refs/heads/main:" + theirs +
                                           " -- origin " + mine + ":refs/heads/main"));
}

// Walks through the cases of a push in turn: no remote, a detached HEAD, a branch without an
// upstream, and the same branch once it has one.
TEST(Pushing, APushGoesToItsUpstreamOrToTheRemoteTheUserPicksAndADetachedHeadIsRefused) {
  Workspace ws;
  Tracked remote;
  TestRepo lonely;
  lonely.commit_file("a.txt", "a\n", "first");
  ws.open({remote.work.dir().string(), lonely.dir().string()});
  // The test changes HEAD and commits by running git behind the workspace's back, so the state the
  // workspace holds must be read again before the next push is decided on it.
  auto reread = [&] { ws.act([](Ruvo& state, TreeContext& cx) { refresh_repo(state, *state.current, cx); }); };

  // Without a remote.
  ws.act([](Ruvo& state, TreeContext& cx) { network::start_push(state, cx); });
  // The repository without a remote was opened last and is the current one, so this first push
  // concerns it; the switch to repository 1 follows for the remaining cases.
  EXPECT_THAT(ws.toasts(), ElementsAre("This repository has no remote; add one first"));
  ws.act([](Ruvo& state, TreeContext& cx) { switch_repo(state, 1, cx); });

  // A detached HEAD.
  remote.work.git({"checkout", "-q", "--detach"});
  reread();
  // Both commands run on the same detached HEAD, yet answer differently: the plain push with a
  // toast, the force push with a dialog that has a title and a reason.
  ws.act([](Ruvo& state, TreeContext& cx) {
    network::start_push(state, cx);
    network::check_force_push(state, cx);
  });
  EXPECT_THAT(ws.toasts(), Contains("HEAD is not on a branch; nothing to push"));
  ASSERT_TRUE(ws.tree().ask);
  ASSERT_TRUE(std::holds_alternative<asks::Failed>(*ws.tree().ask));
  EXPECT_EQ(std::get<asks::Failed>(*ws.tree().ask).title, "A forced push needs an upstream");
  EXPECT_EQ(std::get<asks::Failed>(*ws.tree().ask).message, "HEAD is not on a branch");
  ws.act([](Ruvo& state, TreeContext&) { state.ask.reset(); });

  // A branch without an upstream goes where the user picks, even with one remote to pick from.
  remote.work.git({"checkout", "-q", "-b", "feature/x"});
  reread();
  ws.forget_runs();
  ws.act([](Ruvo& state, TreeContext& cx) { network::start_push(state, cx); });
  ASSERT_TRUE(ws.tree().ask);
  const auto* choice = std::get_if<asks::Choose>(&*ws.tree().ask);
  ASSERT_TRUE(choice);
  EXPECT_EQ(choice->purpose, asks::ChoosePurpose::PushTarget);
  EXPECT_EQ(choice->branch, "feature/x");
  EXPECT_THAT(choice->items, ElementsAre("origin"));
  EXPECT_EQ(choice->title, "Push feature/x to which remote?");
  EXPECT_EQ(choice->repo, 1u);
  // Copied because `choice` points into `state.ask`, which is reset before the picked remote is
  // used, in the order a real choice would follow.
  asks::Choose picked = *choice;
  ws.act([&](Ruvo& state, TreeContext& cx) {
    state.ask.reset();
    network::push_set_upstream(state, picked.repo, picked.branch, picked.items[0], cx);
  });
  ASSERT_TRUE(ws.wait_until([&] { return idle(ws); }));
  EXPECT_FALSE(ws.tree().ask);
  // Both sides of the refspec are full ref names, so `feature/x` cannot be mistaken for a tag of
  // the same name. The two checks after this one confirm the result: the branch exists on the
  // remote, and it is now the local branch's upstream.
  EXPECT_THAT(ws.runs("push"), ElementsAre("push --progress --set-upstream -- origin refs/heads/feature/x:refs/heads/feature/x"));
  EXPECT_EQ(remote.bare.git_line({"rev-parse", "refs/heads/feature/x"}), remote.work.head());
  EXPECT_EQ(remote.work.git_line({"rev-parse", "--abbrev-ref", "feature/x@{upstream}"}), "origin/feature/x");

  // With its upstream now, the push is plain and reads no remotes.
  remote.work.commit_file("h.txt", "h\n", "more");
  reread();
  ws.forget_runs();
  ws.act([](Ruvo& state, TreeContext& cx) { network::start_push(state, cx); });
  ASSERT_TRUE(ws.wait_until([&] { return idle(ws); }));
  const auto ran = ws.runs("");
  EXPECT_THAT(ran, Contains("push --progress"));
  // Contains compares whole command lines here. The first check thus demands a push with no remote
  // or refspec added, and this one rules out a bare `remote` run, the listing that only a branch
  // without an upstream needs.
  EXPECT_THAT(ran, ::testing::Not(Contains("remote")));
  EXPECT_EQ(remote.bare.git_line({"rev-parse", "refs/heads/feature/x"}), remote.work.head());
}

// Opens the clone dialog, types `url` and chooses its folder as the dialog's button does;
// answers the panel's prompt.
ulvo_gui::testing::FakeDesktop::Prompt ask_clone(Workspace& ws, const std::string& url) {
  // The dialog's button is imitated in its steps: the input handle is copied out, the dialog is
  // closed, and the handle goes along with the URL. An empty list of prompts is reported as a
  // failure and answered with an empty prompt, since `back()` on an empty list is undefined.
  ws.act([&](Ruvo& state, TreeContext& cx) { cloning::open_clone_dialog(state, ws.w->window(), cx); });
  EXPECT_TRUE(ws.tree().ask && std::holds_alternative<asks::Clone>(*ws.tree().ask));
  ws.act([&](Ruvo& state, TreeContext& cx) {
    asks::Input field = std::get<asks::Clone>(*state.ask).url;
    field.update(cx.app(), [&](text::TextInput& input, text::TextInputContext& icx) { text::text_input_set_text(input, url, icx); });
    state.ask.reset();
    cloning::choose_clone_folder(state, url, cx, field);
  });
  if (ws.desktop->prompts().empty()) {
    ADD_FAILURE() << "no folder panel";
    return {};
  }
  return ws.desktop->prompts().back();
}

TEST(Cloning, AFileUrlCloneShowsItsProgressOpensAsATabAndComesFirstInTheRecentList) {
  Workspace ws;
  Tracked remote;
  ulvo_test::TempDir parent;
  const fs::path target = parent / "copy";
  ws.late("clone", 2);
  ws.open();
  // The URL ends in a slash on purpose: the suggested name must still be the last folder of the
  // path, not an empty string.
  const auto prompt = ask_clone(ws, "file://" + remote.bare.dir().string() + "/");
  EXPECT_EQ(prompt.kind, ulvo_gui::testing::FakeDesktop::Prompt::Kind::NewPath);
  EXPECT_EQ(prompt.start_folder, (ws.dir / "home").string());  // no recent repository yet
  EXPECT_EQ(prompt.suggested_name, remote.bare.dir().filename().string());
  ws.desktop->answer_new_path(std::optional<std::string>(target.string()));
  ASSERT_TRUE(ws.wait_until([&] { return ws.tree().clone && !ws.tree().clone->progress.empty(); }));
  EXPECT_EQ(ws.tree().clone->target, target);
  // Whichever of git's lines came last when it was looked at.
  EXPECT_THAT(ws.tree().clone->progress,
              AnyOf(HasSubstr("objects"), HasSubstr("Cloning into"), HasSubstr("done"), HasSubstr("remote: Total")));
  ASSERT_TRUE(ws.wait_until([&] { return !ws.tree().clone && !ws.tabs().empty(); }));
  EXPECT_EQ(ws.tabs(), (std::vector<fs::path>{real(target)}));
  // The tab and the recent list are waited for separately, as the list may be updated after the
  // tab has opened.
  EXPECT_TRUE(ws.wait_until([&] { return !ws.tree().recent.empty() && ws.tree().recent[0] == real(target); }));
  EXPECT_THAT(ulvo_test::read_file(ws.recent_file()), ::testing::StartsWith("[\"" + real(target).string() + "\""));
  EXPECT_TRUE(ws.toasts().empty());

  // The next clone starts next to the newest recent repository.
  const auto next = ask_clone(ws, "git@example.com:team/tool.git");
  EXPECT_EQ(next.start_folder, real(target).parent_path().string());
  // From a URL whose path is `team/tool.git`, the suggestion keeps what follows the last slash and
  // drops the `.git`, which gives `tool`.
  EXPECT_EQ(next.suggested_name, "tool");
}

TEST(Cloning, AStoppedCloneSaysSoAndTheAppDeletesNothing) {
  Workspace ws;
  Tracked remote;
  ulvo_test::TempDir parent;
  const fs::path target = parent / "copy";
  fs::create_directories(target);  // an empty folder is a fine target
  ws.slow("clone", 30);
  ws.open();
  (void)ask_clone(ws, "file://" + remote.bare.dir().string());
  ws.desktop->answer_new_path(std::optional<std::string>(target.string()));
  // The line names the parent folder, not the target: the clone's git runs in the folder that will
  // hold the copy.
  const std::string waiting = "clone in " + parent.path().string();
  ASSERT_TRUE(ws.wait_until([&] { return ws.tree().clone && ws.tree().clone->progress == waiting; }));
  const pid_t group = ws.tree().clone->run->pid();

  // One clone at a time: neither the dialog nor a folder chosen now starts another.
  ws.act([&](Ruvo& state, TreeContext& cx) {
    // Tries both entrances while a clone runs. The second call stands for a folder chosen in a
    // panel that was already open, so checking in the dialog alone would not be enough; each
    // attempt gives its own toast.
    cloning::open_clone_dialog(state, ws.w->window(), cx);
    cloning::finish_clone_folder(state, ulvo_gui::NewPathAnswer(std::optional<std::string>((parent / "second").string())),
                        "file:///x", cx);
  });
  EXPECT_FALSE(ws.tree().ask);
  EXPECT_THAT(ws.toasts(), ElementsAre("A clone is already running.", "A clone is already running."));

  ws.act([](Ruvo& state, TreeContext& cx) { stop_clone(state, cx); });
  ASSERT_TRUE(ws.wait_until([&] { return !ws.tree().clone; }));
  EXPECT_EQ(ws.toasts().back(), "Clone stopped.");
  EXPECT_TRUE(ws.tabs().empty());
  // The target existed before the clone, so it must still be there after the stop, and the refused
  // second clone must not have made its folder.
  EXPECT_TRUE(fs::is_directory(target));
  EXPECT_FALSE(fs::exists(parent / "second"));
  EXPECT_TRUE(ws.wait_until([&] { return !group_alive(group); }));
}

// The first half expects the refusal before git starts: no clone run is logged and the file in the
// folder keeps its text. The second half answers the panel with nothing and expects the dialog
// back with the URL typed before.
TEST(Cloning, AFolderThatIsNotEmptyIsRefusedAndACancelledPanelGivesTheDialogBackWithItsUrl) {
  Workspace ws;
  Tracked remote;
  ulvo_test::TempDir parent;
  ulvo_test::write_file(parent / "full" / "keep.txt", "mine\n");
  ws.open();
  ws.forget_runs();
  (void)ask_clone(ws, "file://" + remote.bare.dir().string());
  ws.desktop->answer_new_path(std::optional<std::string>((parent / "full").string()));
  ws.settle();
  EXPECT_THAT(ws.toasts(), ElementsAre("The clone failed: " + (parent / "full").string() + " is not empty"));
  EXPECT_FALSE(ws.tree().clone);
  EXPECT_TRUE(ws.runs("clone").empty());
  EXPECT_EQ(ulvo_test::read_file(parent / "full" / "keep.txt"), "mine\n");

  ulvo_test::LogCapture log;
  (void)ask_clone(ws, "file://" + remote.bare.dir().string());
  ws.desktop->answer_new_path(std::optional<std::string>());
  ws.settle();
  EXPECT_THAT(log.messages(cloning::kCloningLogTarget), ElementsAre("tree: the clone folder panel was cancelled"));
  // Still the one toast of the refused folder: a cancelled panel is logged but not announced to
  // the user.
  EXPECT_EQ(ws.toasts().size(), 1u);
  ASSERT_TRUE(ws.tree().ask && std::holds_alternative<asks::Clone>(*ws.tree().ask));
  EXPECT_EQ(std::get<asks::Clone>(*ws.tree().ask).url.read(ws.app()).text, "file://" + remote.bare.dir().string());
}

TEST(Cloning, ClosingTheWindowDuringAClonesLeavesNoGit) {
  Workspace ws;
  Tracked remote;
  ulvo_test::TempDir parent;
  ws.slow("clone", 30);
  ws.open();
  (void)ask_clone(ws, "file://" + remote.bare.dir().string());
  ws.desktop->answer_new_path(std::optional<std::string>((parent / "copy").string()));
  ASSERT_TRUE(ws.wait_until([&] { return ws.tree().clone && !ws.tree().clone->progress.empty(); }));
  // Taken while the workspace still exists, since the clone's record goes away with the window.
  const pid_t group = ws.tree().clone->run->pid();
  EXPECT_TRUE(ulvo_gui::window_should_close(ws.w->window()));
  ws.main.reset();
  ws.w.reset();
  bool ended = false;
  // The window is gone, so the workspace's own waiting is replaced by a plain loop: up to 1000
  // rounds of 10 ms, about ten seconds, for the process group to end.
  for (int i = 0; i < 1000 && !ended; ++i) {
    ended = !group_alive(group);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(ended);
}

}  // namespace
}  // namespace ulvo_tree::tree
