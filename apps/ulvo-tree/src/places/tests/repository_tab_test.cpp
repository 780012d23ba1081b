// The Repository tab over real repositories: every section with its rows (a bare remote, a linked
// worktree whose folder is gone, a submodule, LFS files, stashes, the reflog), the Prune button
// that comes and goes with a gone worktree, a failed section's line, the sections that stay away
// when empty, and the row texts by their rules.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/ulvo-tree/src/places/repository_tab.h"
#include "apps/ulvo-tree/src/tests/side_window.h"
#include "apps/ulvo-tree/src/workspace/changes/shown_records.h"
#include "apps/ulvo-tree/src/workspace/history/commit_state.h"
#include "apps/ulvo-tree/src/workspace/history/hist_state.h"
#include "apps/ulvo-tree/src/workspace/places/places_records.h"
#include "apps/ulvo-tree/src/workspace/places/places_state.h"
#include "tests/support/git_repo.h"

namespace ulvo_tree::tree {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

TEST(PlaceRowTexts, LfsSizesCountInBinaryThousands) {
  const std::vector<std::pair<std::uint64_t, std::string>> cases{
      {0, "0 B"},         {1023, "1023 B"},         {1024, "1.0 KB"},   {1536, "1.5 KB"},
      {1048575, "1024.0 KB"}, {1048576, "1.0 MB"}, {3145728, "3.0 MB"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(lfs_size_text(bytes), text) << bytes;
}

class PlaceTexts : public ::testing::Test, public ulvo_ui::testing::ShellFixture {
 protected:
  PlaceTexts()
      : w([](ulvo_gui::Window&, ulvo_gui::App&) { return ulvo_gui::AnyElement(ulvo_gui::div()); }, ulvo_gui::Size{100, 100},
          [](ulvo_gui::App& app) { install_globals(app); }) {}
  ulvo_gui::App& app() { return w.app(); }
  ulvo_components::testing::WidgetWindow w;
};

TEST_F(PlaceTexts, EachRowSaysTheFirstThingThatAppliesToIt) {
  const std::string head = "abcdef0123456789abcdef0123456789abcdef01";
  struct WorktreeCase {
    places::Worktree worktree;
    PlaceRow row;
  };
  const std::vector<WorktreeCase> worktrees{
      {{"/work/gone", head, "side", std::nullopt, "gitdir file points to non-existent location", false}, {"gone", "Folder gone"}},
      {{"/work/side", head, "side", std::nullopt, std::nullopt, false}, {"side", "side"}},
      {{"/work/loose", head, std::nullopt, std::nullopt, std::nullopt, false}, {"loose", "Detached at abcdef0"}},
      {{"/work/store.git", std::nullopt, std::nullopt, std::nullopt, std::nullopt, true}, {"store.git", "Bare"}},
      {{"/", head, "main", std::nullopt, std::nullopt, false}, {"/", "main"}},
  };
  for (const auto& c : worktrees) {
    const PlaceRow row = worktree_row(c.worktree, app());
    EXPECT_EQ(row.label, c.row.label) << c.worktree.path;
    EXPECT_EQ(row.detail, c.row.detail) << c.worktree.path;
  }
  const std::string other = "1111111111111111111111111111111111111111";
  struct SubmoduleCase {
    places::Submodule submodule;
    const char* detail;
  };
  const std::vector<SubmoduleCase> submodules{
      {{places::CheckedOut{head}, "lib", head, true}, "Conflicted"},
      {{places::NotCheckedOut{}, "lib", head, false}, "Not checked out"},
      {{places::CheckedOut{head}, "lib", head, false}, "At the recorded commit"},
      {{places::CheckedOut{other}, "lib", head, false}, "At another commit"},
      {{places::Unreadable{"fatal: bad object"}, "lib", head, false}, "Could not be read"},
  };
  for (const auto& c : submodules) EXPECT_EQ(submodule_row(c.submodule, app()).detail, c.detail) << c.detail;
  struct LfsCase {
    places::LfsFile file;
    const char* detail;
  };
  const std::vector<LfsCase> files{
      {{"a.bin", 1536, true, true}, "In the work tree \u00b7 1.5 KB"},
      {{"b.bin", 1023, false, true}, "Object here, pointer in the work tree \u00b7 1023 B"},
      {{"c.bin", 3145728, false, false}, "Pointer only; the object is not here \u00b7 3.0 MB"},
  };
  for (const auto& c : files) EXPECT_EQ(lfs_row(c.file, app()).detail, c.detail) << c.file.name;
  // URLs show in their display form: no password reaches the screen.
  const PlaceRow remote = remote_row({"origin", {"https://moss:secret@example.com/a.git", "/srv/b.git"}, {}});
  EXPECT_EQ(remote.label, "origin");
  EXPECT_THAT(remote.detail, ::testing::Not(HasSubstr("secret")));
  EXPECT_THAT(remote.detail, HasSubstr(", /srv/b.git"));
  const PlaceRow reflog = reflog_row({head, "HEAD@{2}", "commit: second", 1700000000, 0});
  EXPECT_EQ(reflog.label, "commit: second");
  EXPECT_EQ(reflog.detail, "HEAD@{2} \u00b7 " + format_commit_date(1700000000).str());
}

// A repository with every kind of place: a bare remote, two stashes, a linked worktree whose
// folder is then removed, a submodule and (with git-lfs on the path) an LFS file.
class RepositoryTab : public testing::SideWindow {
 protected:
  void make_places() {
    ulvo_test::TestRepo lib(lib_dir.path(), {});
    lib.commit_file("lib.txt", "lib\n", "lib first");
    repo.commit_file("a.txt", "a\n", "first");
    repo.git({"remote", "add", "origin", origin_dir.path().string()});
    repo.git({"-c", "protocol.file.allow=always", "submodule", "add", "-q", lib_dir.path().string(), "lib"});
    repo.commit_all("add the submodule");
    repo.git({"lfs", "install", "--local"});
    repo.write(".gitattributes", "*.bin filter=lfs diff=lfs merge=lfs -text\n");
    repo.write("blob.bin", std::string(1536, 'x'));
    repo.commit_all("add a large file");
    repo.git({"worktree", "add", "-q", "-b", "side", (work_dir.path() / "side").string()});
    fs::remove_all(work_dir.path() / "side");
    repo.write("a.txt", "one\n");
    repo.git({"stash", "push", "-q", "-m", "one"});
    repo.write("a.txt", "two\n");
    repo.git({"stash", "push", "-q", "-m", "two"});
  }
  void open_tab() {
    open(repo.dir(), &render_repository_tab, {}, {700, 900});
    act([](Ruvo& state, TreeContext& cx) { places::load_places(state, state.repos[0].id, cx); });
  }
  // Stores this read as if it had just come back.
  void store(places::Places read) {
    act([&](Ruvo& state, TreeContext& cx) {
      places::store_places(state, state.repos[0].id, state.repos[0].places_state->places_generation, std::move(read), cx);
    });
  }

  ulvo_test::TempDir origin_dir, lib_dir, work_dir;
  ulvo_test::TestRepo origin{origin_dir.path(), {.bare = true}};
  ulvo_test::TestRepo repo;
};

TEST_F(RepositoryTab, EverySectionShowsItsRowsAndAGoneWorktreeOffersPrune) {
  make_places();
  open_tab();
  for (const char* heading : {"Stashes", "Remotes", "Worktrees", "Submodules", "LFS Files", "Reflog"})
    EXPECT_TRUE(drawn(ulvo_gui::ElementId(std::string("tree-heading-") + heading))) << heading;
  for (const char* button : {"tree-fetch", "tree-pull", "tree-push", "tree-force", "tree-reveal", "tree-clean",
                             "tree-stash-new", "tree-remote-new", "tree-worktree-new", "tree-worktree-prune"})
    EXPECT_TRUE(drawn(button)) << button;
  EXPECT_TRUE(drawn(ulvo_gui::ElementId(ulvo_gui::ElementId("tree-stashes"), ulvo_gui::element_id("stash-{}", 0))));
  EXPECT_TRUE(drawn(ulvo_gui::ElementId(ulvo_gui::ElementId("tree-stashes"), ulvo_gui::element_id("stash-{}", 1))));
  EXPECT_TRUE(drawn(ulvo_gui::ElementId("tree-remote", 0)));
  EXPECT_TRUE(named("origin"));
  EXPECT_TRUE(named("side"));
  const auto* gone = named("side");
  ASSERT_TRUE(gone);
  EXPECT_EQ(gone->properties.description, "Folder gone");
  EXPECT_EQ(named("lib")->properties.description, "At the recorded commit");
  EXPECT_EQ(named("blob.bin")->properties.description, "In the work tree \u00b7 1.5 KB");
  EXPECT_TRUE(drawn(ulvo_gui::ElementId("tree-reflog", 0)));
  w->save("tree-repository-tab");

  repo.git({"worktree", "prune"});
  act([](Ruvo& state, TreeContext& cx) { places::load_places(state, state.repos[0].id, cx); });
  EXPECT_FALSE(drawn("tree-worktree-prune"));
  EXPECT_FALSE(named("side"));
}

TEST_F(RepositoryTab, AFailedSectionShowsItsLineAndTheOthersStand) {
  repo.commit_file("a.txt", "a\n", "first");
  open_tab();
  places::Places read = *current().places_state->places;
  read.worktrees = std::string("git worktree list failed: fatal: bad config");
  read.remotes = std::string("git remote failed: fatal: no remotes file");
  store(std::move(read));
  EXPECT_TRUE(drawn("tree-heading-Worktrees"));
  EXPECT_TRUE(named("git worktree list failed: fatal: bad config"));
  EXPECT_TRUE(named("git remote failed: fatal: no remotes file"));
  EXPECT_FALSE(drawn("tree-worktree-prune")) << "a failed worktree read hides Prune";
  EXPECT_TRUE(drawn("tree-worktree-new"));
  EXPECT_TRUE(drawn(ulvo_gui::ElementId("tree-reflog", 0)));

  // Failed Submodules and LFS reads show their headings with the line; empty ones stay away.
  read = *current().places_state->places;
  read.submodules = std::string("submodules: unreadable");
  read.lfs_files = std::vector<places::LfsFile>{};
  store(std::move(read));
  EXPECT_TRUE(drawn("tree-heading-Submodules"));
  EXPECT_FALSE(drawn("tree-heading-LFS Files"));
}

TEST_F(RepositoryTab, WithoutSubmodulesOrLfsFilesThoseSectionsAreAbsentAndBeforeAReadTheTabIsEmpty) {
  repo.commit_file("a.txt", "a\n", "first");
  open(repo.dir(), &render_repository_tab, {});
  EXPECT_FALSE(drawn("tree-places-scroll")) << "not read yet";
  act([](Ruvo& state, TreeContext& cx) { places::load_places(state, state.repos[0].id, cx); });
  EXPECT_TRUE(drawn("tree-places-scroll"));
  for (const char* heading : {"Stashes", "Remotes", "Worktrees", "Reflog"})
    EXPECT_TRUE(drawn(ulvo_gui::ElementId(std::string("tree-heading-") + heading))) << heading;
  EXPECT_FALSE(drawn("tree-heading-Submodules"));
  EXPECT_FALSE(drawn("tree-heading-LFS Files"));
  EXPECT_FALSE(drawn("tree-worktree-prune"));
}

TEST_F(RepositoryTab, RowClicksPickTheirPlaceAndCleanReplacesAnyDialog) {
  make_places();
  open_tab();
  click(ulvo_gui::ElementId("tree-remote", 0));
  ASSERT_TRUE(current().places_state->place_selection);
  EXPECT_EQ(std::get<RemotePlace>(*current().places_state->place_selection).name, "origin");
  click(ulvo_gui::ElementId("tree-reflog", 1));
  const auto* entry = std::get_if<recover::ReflogEntry>(&*current().places_state->place_selection);
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->selector, "HEAD@{1}");
  click(ulvo_gui::ElementId("tree-reflog", 1));
  EXPECT_EQ(std::get<recover::ReflogEntry>(*current().places_state->place_selection).selector, "HEAD@{1}") << "clicked again, kept";
  click(ulvo_gui::ElementId(ulvo_gui::ElementId("tree-stashes"), ulvo_gui::element_id("stash-{}", 1)));
  const auto& stashes = std::get<std::vector<recover::StashEntry>>(current().places_state->places->stashes);
  EXPECT_EQ(std::get<StashPlace>(*current().places_state->place_selection).oid, stashes[1].oid);
  click(ulvo_gui::ElementId("tree-lfs", 0));
  EXPECT_TRUE(std::holds_alternative<StashPlace>(*current().places_state->place_selection)) << "LFS rows pick nothing";

  act([](Ruvo& state, TreeContext& cx) {
    state.ask = asks::Ask(asks::Failed{"Some title", "Some message"});
    cx.notify();
  });
  click("tree-clean");
  ASSERT_TRUE(tree().ask);
  EXPECT_TRUE(std::holds_alternative<asks::Clean>(*tree().ask));

  click("tree-reveal");
  EXPECT_THAT(desktop->opened_folders(), ElementsAre(fs::canonical(repo.dir()).string()));
}


TEST_F(RepositoryTab, TheSectionButtonsAndStashActionsEndInTheirCommands) {
  make_places();
  open_tab();
  const auto& stashes = std::get<std::vector<recover::StashEntry>>(current().places_state->places->stashes);
  const std::string top = stashes[0].oid;
  click(ulvo_gui::ElementId(ulvo_gui::ElementId("tree-stashes"), ulvo_gui::element_id("stash-{}-{}", 0, "apply")));
  EXPECT_EQ(repo.read("a.txt"), "two\n") << "stash@{0} applied";
  EXPECT_EQ(repo.git_line({"rev-parse", "stash@{0}"}), top);
  click(ulvo_gui::ElementId(ulvo_gui::ElementId("tree-stashes"), ulvo_gui::element_id("stash-{}-{}", 0, "drop")));
  ASSERT_TRUE(tree().ask && std::holds_alternative<asks::Confirm>(*tree().ask)) << "a drop asks first";

  click("tree-worktree-prune");
  EXPECT_EQ(repo.git_line({"worktree", "list", "--porcelain"}).find("prunable"), std::string::npos);
  EXPECT_FALSE(drawn("tree-worktree-prune")) << "the read after the prune has no gone worktree";

  click("tree-stash-new");
  ASSERT_TRUE(tree().ask && std::holds_alternative<asks::Stash>(*tree().ask));
  click("tree-remote-new");
  ASSERT_TRUE(tree().ask && std::holds_alternative<asks::Remote>(*tree().ask));
}

}  // namespace
}  // namespace ulvo_tree::tree
