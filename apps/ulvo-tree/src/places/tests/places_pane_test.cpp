// The places pane in the main window over real repositories: what each picked remote, worktree
// and submodule shows and offers, and the state asking for a pick when the choice is not listed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <variant>
#include <vector>

#include "apps/ulvo-tree/src/dialogs/ask_slot.h"
#include "apps/ulvo-tree/src/dialogs/ref_commands.h"
#include "apps/ulvo-tree/src/places/places_pane.h"
#include "apps/ulvo-tree/src/tests/workspace_window.h"
#include "apps/ulvo-tree/src/workspace/history/commit_state.h"
#include "apps/ulvo-tree/src/workspace/opening.h"
#include "apps/ulvo-tree/src/workspace/places/places_records.h"
#include "apps/ulvo-tree/src/workspace/places/places_state.h"
#include "apps/ulvo-tree/src/workspace/queue.h"
#include "components/src/theme.h"
#include "components/src/theme/builtin.h"
#include "tests/support/git_repo.h"
#include "tests/support/temp_dir.h"

namespace ulvo_tree::tree {
namespace {

using ulvo_test::TestRepo;

const std::vector<std::string> kButtons{"tree.net.fetch",       "tree.remote.change",   "tree.remote.delete",
                                        "tree.worktree.open_it", "tree.worktree.delete", "tree.submodule.update",
                                        "tree.submodule.open"};

// A repository with two remotes, a linked and a vanished worktree and three submodules: one at
// its recorded commit, one moved on, one never checked out.
struct Placed {
  ulvo_test::TempDir top;
  TestRepo sub{top / "sub", {}};
  TestRepo repo{top / "repo", {}};
  std::filesystem::path linked = top / "linked", doomed = top / "doomed";
  std::string sub_head;

  Placed() {
    sub_head = sub.commit_file("s.txt", "s\n", "sub first");
    repo.commit_file("a.txt", "a\n", "first");
    for (const char* path : {"sub", "moved"})
      repo.git({"-c", "protocol.file.allow=always", "submodule", "add", "-q", sub.dir().string(), path});
    repo.commit_all("submodules");
    // A gitlink whose folder was never checked out.
    repo.git({"update-index", "--add", "--cacheinfo", "160000," + sub_head + ",gone"});
    repo.git({"commit", "-q", "-m", "gitlink without its folder"});
    ulvo_test::git_in(repo / "moved", {"commit", "-q", "--allow-empty", "-m", "moved on"});
    repo.git({"remote", "add", "origin", "https://example.com/a.git"});
    repo.git({"config", "--add", "remote.origin.url", "https://user:secret@example.com/b.git"});
    repo.git({"remote", "add", "mirror", "https://example.com/m.git"});
    repo.git({"remote", "set-url", "--push", "mirror", "git@example.com:m.git"});
    repo.git({"worktree", "add", "-q", linked.string(), "-b", "linked"});
    repo.git({"worktree", "add", "-q", "--detach", doomed.string()});
    std::filesystem::remove_all(doomed);
  }
};

void read_places_of(Workspace& ws, RepoId id) {
  ws.act([id](Ruvo& t, TreeContext& cx) {
    t.side_tab = SideTab::Places;
    places::load_places(t, id, cx);
  });
  ASSERT_TRUE(ws.current().places_state->places);
}

void pick(Workspace& ws, PlaceSelection place) {
  ws.act([&](Ruvo& t, TreeContext& cx) {
    current_repo(t)->places_state->place_selection = place;
    cx.notify();
  });
}

struct PlaceCase {
  std::string name;
  RepoId current;
  PlaceSelection place;
  std::vector<std::string> rows;     // accessible "label: value"
  std::vector<std::string> buttons;  // the keys of the buttons shown
};

TEST(PlacesViewTest, EachPickedPlaceShowsItsRowsAndOnlyTheButtonsThatApply) {
  Workspace ws;
  Placed p;
  const auto repo = real(p.repo.dir()), linked = real(p.linked);
  ws.open({p.repo.dir().string(), p.linked.string()});
  ASSERT_EQ(ws.tabs().size(), 2u);
  for (RepoId id : {1u, 2u}) {
    ws.act([id](Ruvo& t, TreeContext& cx) { switch_repo(t, id, cx); });
    read_places_of(ws, id);
  }
  const auto* listed = std::get_if<std::vector<places::Worktree>>(&ws.current().places_state->places->worktrees);
  ASSERT_TRUE(listed && listed->size() == 3);
  std::filesystem::path doomed;
  std::string doomed_head, prunable;
  for (const auto& worktree : *listed) {
    if (worktree.path.filename() != "doomed") continue;
    doomed = worktree.path;
    doomed_head = worktree.head.value_or("");
    prunable = worktree.prunable.value_or("");
  }
  const std::string moved_head = ulvo_test::git_in(p.repo / "moved", {"rev-parse", "HEAD"}).substr(0, 40);

  const std::vector<PlaceCase> cases{
      {"a remote with two URLs and no push URL", 1, RemotePlace{"origin"},
       {"URL: https://example.com/a.git\nhttps://example.com/b.git", "Push URL: Same as the URL"},
       {"tree.net.fetch", "tree.remote.change", "tree.remote.delete"}},
      {"a remote with a push URL", 1, RemotePlace{"mirror"},
       {"URL: https://example.com/m.git", "Push URL: git@example.com:m.git"},
       {"tree.net.fetch", "tree.remote.change", "tree.remote.delete"}},
      {"the repository's own worktree: rows, no button", 1, WorktreePlace{repo}, {"Branch: main"}, {}},
      {"a linked worktree from the main one", 1, WorktreePlace{linked}, {"Branch: linked"},
       {"tree.worktree.open_it", "tree.worktree.delete"}},
      {"the main worktree from a linked one: Open, never Remove…", 2, WorktreePlace{repo}, {"Branch: main"},
       {"tree.worktree.open_it"}},
      {"a prunable, detached worktree", 1, WorktreePlace{doomed}, {"Commit: " + doomed_head, "Folder gone: " + prunable},
       {"tree.worktree.delete"}},
      {"a submodule at its recorded commit: only Open", 1, SubmodulePlace{"sub"},
       {"Recorded: " + p.sub_head, "Checked out: " + p.sub_head}, {"tree.submodule.open"}},
      {"a submodule moved on", 1, SubmodulePlace{"moved"}, {"Recorded: " + p.sub_head, "Checked out: " + moved_head},
       {"tree.submodule.update", "tree.submodule.open"}},
      {"a submodule never checked out", 1, SubmodulePlace{"gone"},
       {"Recorded: " + p.sub_head, "Checked out: Not checked out"}, {"tree.submodule.update"}},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    ws.act([&](Ruvo& t, TreeContext& cx) { switch_repo(t, row.current, cx); });
    pick(ws, row.place);
    EXPECT_TRUE(ws.w->harness.bounds("tree-place-title"));
    EXPECT_FALSE(ws.w->harness.bounds("tree-place-none"));
    for (const auto& text : row.rows) EXPECT_TRUE(ws.w->accessible_named(text)) << text;
    for (const auto& key : kButtons) {
      const bool shown = std::find(row.buttons.begin(), row.buttons.end(), key) != row.buttons.end();
      EXPECT_EQ(ws.w->harness.bounds(ulvo_gui::ElementId(key + "-button")).has_value(), shown) << key;
    }
  }
  // The credentials of a URL are never shown.
  ws.act([](Ruvo& t, TreeContext& cx) { switch_repo(t, 1, cx); });
  pick(ws, RemotePlace{"origin"});
  ws.advance_ms(600);
  ws.w->save("tree-places-remote");
  ulvo_components::theme::set_theme_mode_now(ulvo_components::theme::ThemeMode::Dark, ws.app());
  ws.app().refresh_windows();
  ws.settle();
  // The remote's Remove… button stands in the dark palette's danger colour.
  namespace builtin = ulvo_components::theme::builtin;
  using ulvo_components::testing::near, ulvo_components::testing::rgb;
  const auto remove = ws.w->harness.bounds("tree.remote.delete-button");
  ASSERT_TRUE(remove);
  const QColor fill = ws.w->pixel({remove->left() + 4, remove->center().y});
  const QColor danger = rgb(builtin::dark_palette(false).danger);
  EXPECT_TRUE(near(fill, danger)) << "Remove… is drawn in " << fill.name().toStdString() << ", not the dark "
                                  << danger.name().toStdString();
  EXPECT_FALSE(near(fill, rgb(builtin::light_palette(false).danger))) << "Remove… is drawn in the light palette";
  ws.w->save("tree-places-remote-dark");
}

TEST(PlacesViewTest, ABareMainWorktreeReadsBareAndOffersNothing) {
  Workspace ws;
  ulvo_test::TempDir top;
  TestRepo seed{top / "seed", {}};
  seed.commit_file("a.txt", "a\n", "first");
  ulvo_test::git_in(top.path(), {"clone", "-q", "--bare", seed.dir().string(), "bare.git"});
  ulvo_test::git_in(top / "bare.git", {"worktree", "add", "-q", (top / "work").string(), "main"});
  ws.open({(top / "work").string()});
  read_places_of(ws, 1);
  pick(ws, WorktreePlace{real(top / "bare.git")});
  EXPECT_TRUE(ws.w->accessible_named("Branch: Bare"));
  EXPECT_FALSE(ws.w->harness.bounds("tree.worktree.open_it-button"));
  EXPECT_FALSE(ws.w->harness.bounds("tree.worktree.delete-button"));
}

TEST(PlacesViewTest, APickNoLongerListedAsksForAPickUntilALaterReadListsItAgain) {
  Workspace ws;
  TestRepo repo;
  repo.commit_file("a.txt", "a\n", "first");
  repo.git({"remote", "add", "origin", "https://example.com/a.git"});
  ws.open({repo.dir().string()});
  // Nothing read yet, and nothing picked: the state asking for a pick.
  ws.act([](Ruvo& t, TreeContext& cx) {
    t.side_tab = SideTab::Places;
    current_repo(t)->places_state->place_selection = RemotePlace{"origin"};
    cx.notify();
  });
  EXPECT_TRUE(ws.w->harness.bounds("tree-place-none"));
  read_places_of(ws, 1);
  EXPECT_TRUE(ws.w->harness.bounds("tree-place-title"));

  repo.git({"remote", "remove", "origin"});
  read_places_of(ws, 1);
  EXPECT_TRUE(ws.w->harness.bounds("tree-place-none"));
  ASSERT_TRUE(ws.current().places_state->place_selection);  // the pick stays
  ws.advance_ms(600);
  ws.w->save("tree-places-pick");

  repo.git({"remote", "add", "origin", "https://example.com/a.git"});
  read_places_of(ws, 1);
  EXPECT_TRUE(ws.w->harness.bounds("tree-place-title"));

  // A stash picked before its details are read asks for a pick too.
  pick(ws, StashPlace{"0123456789abcdef0123456789abcdef01234567"});
  EXPECT_TRUE(ws.w->harness.bounds("tree-place-none"));
}

// One commit and one stash of a change to it.
void stash_half_done(const TestRepo& repo) {
  repo.commit_file("a.txt", "a\n", "first");
  repo.write("a.txt", "half done\n");
  repo.git({"stash", "push", "-q", "-m", "half done"});
}

TEST(PlacesViewTest, APickedStashOrReflogEntryShowsItsCommitOnceItsDetailsAreRead) {
  Workspace ws;
  TestRepo repo;
  stash_half_done(repo);
  ws.open({repo.dir().string()});
  read_places_of(ws, 1);
  const places::Places& read = *ws.current().places_state->places;
  ASSERT_TRUE(std::holds_alternative<std::vector<recover::StashEntry>>(read.stashes));
  ASSERT_TRUE(std::holds_alternative<std::vector<recover::ReflogEntry>>(read.reflog));
  const std::vector<PlaceSelection> picks{StashPlace{std::get<std::vector<recover::StashEntry>>(read.stashes).at(0).oid},
                                          std::get<std::vector<recover::ReflogEntry>>(read.reflog).at(0)};
  for (const PlaceSelection& place : picks) {
    SCOPED_TRACE(place.index());
    ws.act([&](Ruvo& t, TreeContext& cx) { select_place(t, place, cx); });
    EXPECT_TRUE(ws.w->harness.bounds("tree-commit-top"));
    EXPECT_FALSE(ws.w->harness.bounds("tree-place-none"));
  }
}

// A stash popped or dropped is gone: its details leave the pane with it.
TEST(PlacesViewTest, APickedStashThatIsPoppedOrDroppedLeavesThePane) {
  for (const moves::StashVerb verb : {moves::StashVerb::Pop, moves::StashVerb::Drop}) {
    SCOPED_TRACE(static_cast<int>(verb));
    Workspace ws;
    TestRepo repo;
    stash_half_done(repo);
    ws.open({repo.dir().string()});
    read_places_of(ws, 1);
    const std::string oid = std::get<std::vector<recover::StashEntry>>(ws.current().places_state->places->stashes).at(0).oid;
    ws.act([&](Ruvo& t, TreeContext& cx) { select_place(t, StashPlace{oid}, cx); });
    ASSERT_TRUE(ws.w->harness.bounds("tree-commit-top"));
    ws.act([&](Ruvo& t, TreeContext& cx) { moves::stash_action(t, 0, verb, cx); });
    if (verb == moves::StashVerb::Drop) {
      ASSERT_TRUE(ws.tree().ask);
      const asks::Confirm confirm = std::get<asks::Confirm>(*ws.tree().ask);
      ws.act([&](Ruvo& t, TreeContext& cx) {
        asks::dismiss_ask(t, cx);
        work::enqueue_job(t, confirm.repo, confirm.job, cx, confirm.after);
      });
    }
    EXPECT_EQ(repo.git_line({"stash", "list"}), "");
    EXPECT_FALSE(ws.w->harness.bounds("tree-commit-top"));
    EXPECT_TRUE(ws.w->harness.bounds("tree-place-none"));
  }
}

TEST(PlacesViewTest, FindingAPickComparesNamesAsBytesAndPathsByComponent) {
  places::Places read;
  read.remotes = std::vector<network::Remote>{{.name = "Origin"}, {.name = "origin", .urls = {"first"}}, {.name = "origin"}};
  read.worktrees = std::vector<places::Worktree>{{.path = "/srv/a/b"}};
  read.submodules = std::vector<places::Submodule>{{.path = "lib/x"}};
  ASSERT_TRUE(find_remote(read, "origin"));
  EXPECT_EQ(find_remote(read, "origin")->urls, std::vector<std::string>{"first"});  // the first match
  EXPECT_FALSE(find_remote(read, "ORIGIN"));
  EXPECT_TRUE(find_worktree(read, "/srv/a//b"));
  EXPECT_TRUE(find_submodule(read, "lib/x"));
  EXPECT_FALSE(find_submodule(read, "lib//x"));
  // A section that failed finds nothing.
  read.remotes = std::string("fatal: bad config");
  read.worktrees = std::string("fatal: no worktrees");
  EXPECT_FALSE(find_remote(read, "origin"));
  EXPECT_FALSE(find_worktree(read, "/srv/a/b"));
}

}  // namespace
}  // namespace ulvo_tree::tree
