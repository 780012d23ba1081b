// The places of an open repository in the workspace: read on request, read again by every
// refresh once read, only the newest read stored; and the folder panel of a new worktree.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "apps/ulvo-tree/src/tests/workspace_window.h"
#include "apps/ulvo-tree/src/workspace/opening.h"
#include "apps/ulvo-tree/src/workspace/places/places_records.h"
#include "apps/ulvo-tree/src/workspace/places/places_state.h"
#include "apps/ulvo-tree/src/workspace/refresh.h"
#include "tests/support/git_repo.h"
#include "tests/support/log_capture.h"

namespace ulvo_tree::tree {
namespace {

using ::testing::ElementsAre;

template <class T>
bool is_list(const ReadResult<std::vector<T>>& section) {
  return std::holds_alternative<std::vector<T>>(section);
}

// The stash messages of the stored places read; none when nothing is stored.
std::optional<std::vector<std::string>> stash_messages(const OpenRepo& repo) {
  // Nothing stored stays distinct from a stored read that found no stash, which gives an empty
  // list.
  if (!repo.places_state->places) return std::nullopt;
  const auto* list = std::get_if<std::vector<recover::StashEntry>>(&repo.places_state->places->stashes);
  // A failed section becomes an entry of its own, so that a comparison shows the failure instead
  // of taking it for an empty list.
  if (!list) return std::vector<std::string>{"(failed)"};
  std::vector<std::string> out;
  for (const auto& entry : *list) out.push_back(entry.message);
  return out;
}

// `a.txt` must be committed already, since git leaves untracked files out of a stash by default.
// The message is also the file's new content, so there is a change to stash.
void stash(const ulvo_test::TestRepo& repo, const std::string& message) {
  repo.write("a.txt", message + "\n");
  repo.git({"stash", "push", "-q", "-m", message});
}

// Counts runs, not occurrences: a run that holds the text twice counts once.
std::size_t count_containing(const std::vector<std::string>& runs, std::string_view text) {
  return static_cast<std::size_t>(
      std::count_if(runs.begin(), runs.end(), [&](const std::string& run) { return run.find(text) != std::string::npos; }));
}

TEST(PlacesStateTest, AStashMadeInAShellShowsAfterARefreshOnlyOnceThePlacesWereRead) {
  Workspace ws;
  ulvo_test::TestRepo repo;
  repo.commit_file("a.txt", "a\n", "first");
  ws.open({repo.dir().string()});
  stash(repo, "one");

  // Forgets the git runs made by the opening, so that the count below is the refresh's alone.
  ws.forget_runs();
  ws.act([](Ruvo& state, TreeContext& cx) { refresh_repo(state, 1, cx); });
  EXPECT_FALSE(ws.current().places_state->places);
  EXPECT_EQ(count_containing(ws.runs(""), "stash list"), 0u) << "no places read before one is asked for";

  ws.act([](Ruvo& state, TreeContext& cx) { places::load_places(state, 1, cx); });
  EXPECT_EQ(stash_messages(ws.current()), (std::vector<std::string>{"one"}));

  stash(repo, "two");
  ws.act([](Ruvo& state, TreeContext& cx) { refresh_repo(state, 1, cx); });
  // Git lists the newest stash first, so "two" stands before "one".
  EXPECT_EQ(stash_messages(ws.current()), (std::vector<std::string>{"two", "one"}));
}

// In the fake git, `mkdir` both picks and marks the first listing: it succeeds once, and that run
// sleeps and prints nothing. Later listings find the folder there and go on to the real git.
TEST(PlacesStateTest, OfTwoQuickReadsTheSecondIsStoredEvenWhenTheFirstEndsLast) {
  Workspace ws;
  // The first stash listing answers "no stash" a second late, so the first read ends last and
  // with a different answer.
  ulvo_test::write_fake_git(ws.dir / "git" / "git",
                            "echo \"$*\" >> '" + ws.git_log.string() + "'\n"
                            "case \"$*\" in *\"stash list\"*) if mkdir '" + (ws.dir / "first").string() +
                                "' 2>/dev/null; then sleep 1; exit 0; fi;; esac\n"
                                "exec '" + ulvo_test::test_git() + "' \"$@\"\n");
  ulvo_test::TestRepo repo;
  repo.commit_file("a.txt", "a\n", "first");
  stash(repo, "kept");
  ws.open({repo.dir().string()});
  // The second read starts only once the first has reached its stash listing, so that the first
  // one is the slow one whichever pool thread picks each up.
  ws.main->tree.update(ws.app(), [](Ruvo& state, TreeContext& cx) { places::load_places(state, 1, cx); });
  // Runs the posted work until none is left, without waiting for the slow read to end.
  while (ws.app().scheduler()->run_posted()) {
  }
  // Waits at most 3000 × 10 ms, 30 seconds, for the folder that the first listing makes; the
  // assertion after it tells a read that never got there from a wrong answer.
  for (int i = 0; i < 3000 && !fs::exists(ws.dir / "first"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(fs::exists(ws.dir / "first"));
  ws.act([](Ruvo& state, TreeContext& cx) { places::load_places(state, 1, cx); });
  EXPECT_EQ(ws.current().places_state->places_generation, 2u);
  // "kept" can only come from the second read, as the first one's listing was empty; had the late
  // answer been stored, the list would be empty.
  EXPECT_EQ(stash_messages(ws.current()), (std::vector<std::string>{"kept"}));
}

TEST(PlacesStateTest, ARepositoryClosedDuringItsReadStoresNothing) {
  Workspace ws;
  ulvo_test::TestRepo repo;
  repo.commit_file("a.txt", "a\n", "first");
  ws.open({repo.dir().string()});
  ulvo_test::LogCapture log;
  // The read and the close are asked in one update, so the answer comes back when repository 1 is
  // already gone.
  ws.act([](Ruvo& state, TreeContext& cx) {
    places::load_places(state, 1, cx);
    close_repo(state, 1, cx);
  });
  // The read did run its listing, so the empty state below is not owed to a read that never
  // started.
  EXPECT_EQ(count_containing(ws.runs(""), "stash list"), 1u);
  // Opened again it is another repository for the workspace, whose places nobody asked for.
  ws.open_path(repo.dir());
  // The same folder gets a new id, 2, so an answer meant for repository 1 cannot land in it.
  EXPECT_EQ(ws.tree().current, std::optional<RepoId>(2));
  EXPECT_FALSE(ws.current().places_state->places);
  EXPECT_TRUE(ws.toasts().empty());
  EXPECT_TRUE(log.messages(places::kPlacesLogTarget).empty());
}

TEST(PlacesStateTest, WithoutGitLfsOnThePathTheOtherFiveSectionsShow) {
  Workspace ws;
  ulvo_test::TestRepo repo;
  repo.commit_file("a.txt", "a\n", "first");
  stash(repo, "one");
  ws.open({repo.dir().string()});
  // Changed only after the repository is open, so the opening itself is not affected.
  ws.env.set("PATH", "/nonexistent");
  ws.act([](Ruvo& state, TreeContext& cx) { places::load_places(state, 1, cx); });
  ASSERT_TRUE(ws.current().places_state->places);
  const places::Places& read = *ws.current().places_state->places;
  // Each section carries its own result, so a failed one holds its error text while the others
  // keep their lists.
  ASSERT_TRUE(std::holds_alternative<std::string>(read.lfs_files));
  EXPECT_THAT(std::get<std::string>(read.lfs_files), ::testing::StartsWith("git lfs"));
  EXPECT_TRUE(is_list(read.stashes));
  EXPECT_TRUE(is_list(read.remotes));
  EXPECT_TRUE(is_list(read.worktrees));
  EXPECT_TRUE(is_list(read.submodules));
  EXPECT_TRUE(is_list(read.reflog));
  EXPECT_EQ(stash_messages(ws.current()), (std::vector<std::string>{"one"}));
}

TEST(PlacesStateTest, ReadingThePlacesOfASubmoduleAndAnLfsFileCausesNoFurtherRefresh) {
  Workspace ws;
  ulvo_test::TestRepo repo, sub;
  sub.commit_file("s.txt", "s\n", "sub first");
  repo.commit_file("a.txt", "a\n", "first");
  // Git can refuse to clone a submodule over the file transport, so it is allowed for this one
  // command.
  repo.git({"-c", "protocol.file.allow=always", "submodule", "add", "-q", sub.dir().string(), "sub"});
  repo.git({"lfs", "install", "--local"});
  // Tracking writes the pattern to `.gitattributes`, which must be there before `big.bin` is
  // added, or the file would be committed as an ordinary one.
  repo.git({"lfs", "track", "*.bin"});
  repo.write("big.bin", "large content\n");
  repo.commit_all("submodule and lfs file");
  ws.open({repo.dir().string()});
  ws.act([](Ruvo& state, TreeContext& cx) { places::load_places(state, 1, cx); });
  ASSERT_TRUE(ws.current().places_state->places);
  const auto* lfs = std::get_if<std::vector<places::LfsFile>>(&ws.current().places_state->places->lfs_files);
  // The text is read only when the assertion fails, which is when the section holds the error
  // string.
  ASSERT_TRUE(lfs) << std::get<std::string>(ws.current().places_state->places->lfs_files);
  EXPECT_EQ(lfs->size(), 1u);
  const auto* submodules = std::get_if<std::vector<places::Submodule>>(&ws.current().places_state->places->submodules);
  ASSERT_TRUE(submodules);
  EXPECT_EQ(submodules->size(), 1u);
  // Lets the events of the set-up and the first read pass before the runs are forgotten, so that
  // what is counted below follows from the one refresh.
  ws.let_events_arrive();
  ws.advance_ms(1000);
  ws.forget_runs();

  ws.act([](Ruvo& state, TreeContext& cx) { refresh_repo(state, 1, cx); });
  // Ten rounds of 500 ms give five seconds on the test's clock, with events let in before each
  // step. If reading the places set off another refresh, a second `status` would show up in the
  // runs.
  for (int i = 0; i < 10; ++i) {
    ws.let_events_arrive();
    ws.advance_ms(500);
  }
  const auto ran = ws.runs("");
  EXPECT_EQ(count_containing(ran, "status"), 1u) << ::testing::PrintToString(ran);
  EXPECT_EQ(count_containing(ran, "stash list"), 1u) << "the refresh read the places again, once";
}

// Each test starts with one open repository, id 1. `pick` asks for the panel, which then stands
// until `answer` gives its result, so a test can change the workspace in between.
class WorktreePanel : public ::testing::Test {
 protected:
  void SetUp() override {
    repo.commit_file("a.txt", "a\n", "first");
    ws.open({repo.dir().string()});
  }
  void pick() {
    ws.act([&](Ruvo& state, TreeContext& cx) { places::pick_worktree_folder(state, ws.w->window(), cx); });
  }
  void answer(ulvo_gui::NewPathAnswer given) {
    // A failed assertion here leaves only this helper: the test is marked as failed but goes on
    // after the call.
    ASSERT_TRUE(ws.desktop->answer_new_path(std::move(given)));
    ws.settle();
  }

  Workspace ws;
  ulvo_test::TestRepo repo;
};

TEST_F(WorktreePanel, OpensInTheParentFolderAndACancelIsOneLogLine) {
  ulvo_test::LogCapture log;
  pick();
  ASSERT_EQ(ws.desktop->prompts().size(), 1u);
  const auto& prompt = ws.desktop->prompts()[0];
  EXPECT_EQ(prompt.kind, ulvo_gui::testing::FakeDesktop::Prompt::Kind::NewPath);
  EXPECT_EQ(prompt.start_folder, real(repo.dir()).parent_path().string());
  EXPECT_EQ(prompt.suggested_name, "");
  // An optional without a path is a cancel, unlike the error that a failed panel gives.
  answer(std::optional<std::string>());
  EXPECT_THAT(log.messages(places::kPlacesLogTarget), ElementsAre("tree: the worktree folder panel was cancelled"));
  EXPECT_FALSE(ws.tree().ask);
  EXPECT_TRUE(ws.toasts().empty());
}

TEST_F(WorktreePanel, AChosenPathReplacesTheStandingDialogWithTheWorktreeDialog) {
  // Another dialog is put up first, so that the test shows it being replaced and not just an empty
  // place being filled.
  ws.act([](Ruvo& state, TreeContext&) { state.ask = asks::Ask(asks::Failed{"standing", "dialog"}); });
  pick();
  // The space in the name shows that the path arrives whole.
  const fs::path chosen = real(repo.dir()).parent_path() / "feature tree";
  answer(std::optional<std::string>(chosen.string()));
  ASSERT_TRUE(ws.tree().ask);
  const auto* worktree = std::get_if<asks::Worktree>(&*ws.tree().ask);
  ASSERT_TRUE(worktree);
  EXPECT_EQ(worktree->path, chosen);
  EXPECT_EQ(worktree->repo, 1u);
  EXPECT_TRUE(worktree->new_branch);
  const auto& input = worktree->branch.read(ws.app());
  EXPECT_EQ(input.text, "");
  EXPECT_EQ(input.placeholder, "Branch");
}

TEST_F(WorktreePanel, ARepositoryClosedMeanwhileOrAFailedPanelOpensNoDialog) {
  ulvo_test::LogCapture log;
  pick();
  // Closed while the panel stands, so the answer below names a repository that `find_repo` no
  // longer finds.
  ws.act([](Ruvo& state, TreeContext& cx) { close_repo(state, 1, cx); });
  answer(std::optional<std::string>((repo.dir().parent_path() / "wt").string()));
  EXPECT_THAT(log.messages(places::kPlacesLogTarget), ElementsAre("tree: the worktree's repository closed"));
  EXPECT_FALSE(ws.tree().ask);

  // The folder is opened again because the panel needs a current repository to start from.
  ws.open_path(repo.dir());
  pick();
  answer(ulvo_base::Error(ulvo_base::ErrorKind::Other, "no portal"));
  EXPECT_THAT(ws.toasts(), ElementsAre("The folder panel failed: no portal"));
  EXPECT_FALSE(ws.tree().ask);
}

TEST_F(WorktreePanel, ARepositoryAtTheRootOrNoneCurrentOpensNoPanel) {
  // Only the stored path is changed, so no repository is needed at the real root. "/" has no
  // relative part, which is what `pick_worktree_folder` tests before it opens anything.
  ws.act([](Ruvo& state, TreeContext&) { find_repo(state, 1)->paths.work_tree = "/"; });
  pick();
  EXPECT_TRUE(ws.desktop->prompts().empty());
  // With no current repository the pick ends one check earlier, before any path is looked at.
  ws.act([](Ruvo& state, TreeContext& cx) { switch_repo(state, std::nullopt, cx); });
  pick();
  EXPECT_TRUE(ws.desktop->prompts().empty());
}

}  // namespace
}  // namespace ulvo_tree::tree
