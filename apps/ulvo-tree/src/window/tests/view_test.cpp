// The main window's view over real repositories: which body stands for which state, the status
// bar, the banners, the repository tabs and the start screen's buttons and rows.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "apps/ulvo-tree/src/tests/tracked.h"
#include "apps/ulvo-tree/src/tests/workspace_window.h"
#include "apps/ulvo-tree/src/window/view.h"
#include "apps/ulvo-tree/src/workspace/changes/shown_records.h"
#include "apps/ulvo-tree/src/workspace/file_view/look_records.h"
#include "apps/ulvo-tree/src/workspace/job_records.h"
#include "apps/ulvo-tree/src/workspace/network/network_runs.h"
#include "apps/ulvo-tree/src/workspace/opening.h"
#include "apps/ulvo-tree/src/workspace/refresh.h"
#include "components/src/theme.h"
#include "components/src/theme/builtin.h"
#include "libs/ulvo-gui/interaction.h"

namespace ulvo_tree::tree {
namespace {

using ::testing::ElementsAre;
using ulvo_gui::ElementId;
using ulvo_test::TestRepo;

// Element ids pair a name with a number, so numbered("tree-summary", 1) and
// numbered("tree-summary", 2) are two different elements and a check on one says nothing about the
// other.
ElementId numbered(const char* name, RepoId id) { return ElementId(name, static_cast<std::int64_t>(id)); }

// The texts the last frame drew inside the summary of repository `id`, in drawing order and
// joined by " | "; "none" without a summary.
std::string drawn_summary(Workspace& ws, RepoId id) {
  // The scene lists the texts of the whole window in one run, so those of the summary are picked
  // by place. The caller turns `keep_drawn_texts` on before the frame that is read here.
  const auto box = ws.w->harness.bounds(numbered("tree-summary", id));
  if (!box) return "none";
  std::string joined;
  for (const ulvo_gui::DrawnText& text : ws.w->window().scene().texts) {
    // Testing the middle alone still counts a text whose box reaches a little past the summary's
    // edge.
    const ulvo_gui::Point middle{text.bounds.left() + text.bounds.size.width / 2,
                                 text.bounds.top() + text.bounds.size.height / 2};
    if (!box->contains(middle) || text.text.empty()) continue;
    if (!joined.empty()) joined += " | ";
    joined += text.text;
  }
  return joined;
}


// The status bar's items of the current repository as "id: label".
std::vector<std::string> bar(Workspace& ws) {
  std::vector<std::string> out;
  // The items are built anew from the state and not read from the last frame, so a test that cares
  // about the screen checks `drawn` as well. The update is needed to reach the current repository
  // and the app together.
  auto items = ws.main->tree.update(ws.app(), [&](Ruvo& state, TreeContext& cx) { return status_items(current_repo(state), cx.app()); });
  // An item without a label becomes "id: " with nothing after it, so it still counts in the list.
  for (const auto& item : items) out.push_back(std::string(item.id()->text()) + ": " + item.label().value_or(""));
  return out;
}

// Saves the window once the states' entrances have ended.
void shot(Workspace& ws, const std::string& name) {
  ws.advance_ms(600);
  ws.w->save(name);
}

void dark(Workspace& ws) {
  // The redraw and the settling follow the switch because `expect_dark` reads pixels: a frame
  // painted before it would still hold the light colours.
  ulvo_components::theme::set_theme_mode_now(ulvo_components::theme::ThemeMode::Dark, ws.app());
  ws.app().refresh_windows();
  ws.settle();
}

using ulvo_components::theme::palette::Palette;
using PaletteColor = ulvo_components::theme::palette::Color Palette::*;

// Expects the element `id` drawn in the dark palette: the pixel just inside its left edge,
// halfway down and clear of its texts, in the dark palette's `color`, not the light palette's.
void expect_dark(Workspace& ws, const ElementId& id, PaletteColor color) {
  // The ASSERT below leaves only this helper when the element is missing; the test that called it
  // goes on.
  const auto box = ws.w->harness.bounds(id);
  ASSERT_TRUE(box) << id.text() << " is not drawn";
  // For a box with its left edge at 10, its top at 20 and a height of 40, the pixel read is (14,
  // 40).
  const QColor seen = ws.w->pixel({box->left() + 4, box->center().y});
  namespace builtin = ulvo_components::theme::builtin;
  using ulvo_components::testing::near, ulvo_components::testing::rgb;
  // The pixel must match the dark colour and also differ from the light one, so a palette colour
  // that is nearly alike in both themes cannot be tested with this helper.
  const QColor dark = rgb(builtin::dark_palette(false).*color);
  EXPECT_TRUE(near(seen, dark)) << id.text() << " is drawn in " << seen.name().toStdString() << ", not the dark "
                                << dark.name().toStdString();
  EXPECT_FALSE(near(seen, rgb(builtin::light_palette(false).*color))) << id.text() << " is drawn in the light palette";
}

// One state of the workspace and the body that must stand for it (none: an empty body).
struct BodyCase {
  // Goes into the trace, so a failing check names its row.
  std::string name;
  // Only writes the fields that make the state. The loop asks for the redraw and afterwards puts
  // the fields back.
  std::function<void(Ruvo&)> make;
  // None claims only that no id in the test's `bodies` list is drawn; a pane that is not in that
  // list may well stand.
  std::optional<ElementId> shown;
};

// Several rows set two conditions at once, which pins down the order in which `body` tests them
// and not just the conditions themselves.
TEST(ViewTest, TheBodyIsTheFirstOfItsRowsWhoseConditionHolds) {
  Workspace ws;
  TestRepo repo;
  repo.commit_file("a.txt", "a\n", "first");
  // The edit stays uncommitted, so the repository has a changed a.txt for the rows that show a
  // change.
  repo.write("a.txt", "changed\n");
  ws.open({repo.dir().string()});
  ASSERT_EQ(ws.tree().current, std::optional<RepoId>(1));
  // This and `read` are copies, not references: rows overwrite both fields, and the end of each
  // round puts these values back.
  const ReadResult<git::GitProgram> found = ws.tree().git;
  const auto read = ws.current().status;
  const ShownChange change{.path = "a.txt", .repo = 1};
  // Each row is checked against all nine ids: the expected one must be drawn and the other eight
  // must not.
  const std::vector<ElementId> bodies{"tree-no-git", "tree-cloning", "tree-start", "tree-look", "tree-place-none",
                                      numbered("tree-change", 1), numbered("tree-summary", 1), "tree-unread",
                                      "tree-gone"};
  const std::vector<BodyCase> cases{
      {"git missing, even with a clone", [](Ruvo& t) {
         // Git is missing and a clone is recorded at the same time; the missing Git wins because
         // `body` looks at it first.
         t.git = std::string("no Git at /nowhere/git");
         t.clone = CloneRun{.target = "/tmp/cloned"};
       }, ElementId("tree-no-git")},
      {"a clone while a repository is open", [](Ruvo& t) { t.clone = CloneRun{.target = "/tmp/cloned"}; }, ElementId("tree-cloning")},
      {"no current repository", [](Ruvo& t) { t.current.reset(); }, ElementId("tree-start")},
      {"the file view of the current repository", [](Ruvo& t) { t.file_view->look = FileView{FileLog{}, 1, "a.txt"}; },
       ElementId("tree-look")},
      {"the file view of another repository: the tab's pane",
       [](Ruvo& t) { t.file_view->look = FileView{FileLog{}, 2, "a.txt"}; }, numbered("tree-summary", 1)},
      {"the file view goes before the tab's pane",
       [&](Ruvo& t) {
         // Either field alone would pick a body here. The file view wins because `body` tests it
         // before it switches on the side tab.
         t.side_tab = SideTab::Places;
         t.file_view->look = FileView{FileBlame{}, 1, "a.txt"};
       },
       ElementId("tree-look")},
      {"History: its pane, no summary", [](Ruvo& t) { t.side_tab = SideTab::History; }, std::nullopt},
      {"Branches: its pane, no summary", [](Ruvo& t) { t.side_tab = SideTab::Branches; }, std::nullopt},
      {"Repository: the places pane, before a shown change",
       [&](Ruvo& t) {
         // `body` returns from its switch on the side tab before it reaches the selected change,
         // so the change set here must have no effect.
         t.shown->selected_change = change;
         t.side_tab = SideTab::Places;
       },
       ElementId("tree-place-none")},
      {"Changes with a shown change: the change pane", [&](Ruvo& t) { t.shown->selected_change = change; }, numbered("tree-change", 1)},
      {"Changes with another repository's change: the summary",
       [&](Ruvo& t) {
         // The path stays the same and only the repository number differs from the current 1, so
         // the number alone has to keep the change pane away.
         t.shown->selected_change = change;
         t.shown->selected_change->repo = 2;
       },
       numbered("tree-summary", 1)},
      {"the status still being read: nothing", [](Ruvo& t) { find_repo(t, 1)->status = Reading{}; }, std::nullopt},
      {"a failed read", [](Ruvo& t) { find_repo(t, 1)->status = ReadFailed{"fatal: bad index"}; }, ElementId("tree-unread")},
      {"a read that failed with the folder gone: says so before any tab's pane",
       [](Ruvo& t) {
         // The flag counts only together with a failed read. The row above has the failed read
         // without the flag and gets "tree-unread" instead.
         find_repo(t, 1)->status = ReadFailed{"No such file or directory"};
         find_repo(t, 1)->folder_gone = true;
         t.side_tab = SideTab::Places;
       },
       ElementId("tree-gone")},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    ws.act([&](Ruvo& t, TreeContext& cx) {
      row.make(t);
      // The rows write fields directly, which draws nothing by itself, so the new frame is asked
      // for here.
      cx.notify();
    });
    // For a row that shows none, the right side is false for each id, so the whole list is
    // expected to be absent.
    for (const auto& body : bodies) EXPECT_EQ(ws.drawn(body), row.shown && *row.shown == body) << body.text();
    // The close button belongs to the file view, so it must come and go with that body.
    EXPECT_EQ(ws.drawn("tree-look-close"), row.shown && *row.shown == ElementId("tree-look"));
    EXPECT_TRUE(ws.drawn("tree-tabs"));  // the tabs stay whatever the body
    // Each row starts again from the opened repository as it was read.
    ws.act([&](Ruvo& t, TreeContext& cx) {
      // This puts back each field that some row writes. A new row that writes another one needs it
      // added here, or its change leaks into the rows after it.
      t.git = found;
      t.clone.reset();
      t.current = 1;
      t.file_view->look.reset();
      t.shown->selected_change.reset();
      t.side_tab = SideTab::Changes;
      find_repo(t, 1)->status = read;
      find_repo(t, 1)->folder_gone = false;
      cx.notify();
    });
  }
}

// A worktree removed from its main repository, or any repository folder deleted outside: the
// next read finds no folder, and its tab says so instead of an empty pane.
TEST(ViewTest, ARepositoryWhoseFolderIsGoneSaysSo) {
  Workspace ws;
  ulvo_test::TempDir parent;
  // The repository is a folder inside the temporary one, so deleting it leaves its parent in
  // place.
  TestRepo repo(parent / "linked", {});
  repo.commit_file("a.txt", "a\n", "first");
  ws.open({repo.dir().string()});
  ws.act([](Ruvo& t, TreeContext& cx) {
    // With the Places tab chosen, its pane would be drawn unless the missing folder is tested
    // before the tabs.
    t.side_tab = SideTab::Places;
    cx.notify();
  });
  std::filesystem::remove_all(repo.dir());
  // The folder is deleted first and the refresh comes after it, so this read is the one that finds
  // nothing there.
  ws.act([](Ruvo& t, TreeContext& cx) { refresh_repo(t, 1, cx); });
  // The read may answer after the refresh call has returned, so the test waits for the flag it
  // sets.
  ASSERT_TRUE(ws.wait_until([&] { return ws.current().folder_gone; }));
  EXPECT_TRUE(ws.drawn("tree-gone"));
  EXPECT_FALSE(ws.drawn("tree-place-none"));
  shot(ws, "repository_folder_gone");
}

// The title that task bars and window lists read is the drawn one: the current repository's
// folder name, following a switch, and the program's name once no repository is open.
// The paths the program was started with open without the start screen flashing before them;
// it shows once none of them opened.
TEST(ViewTest, TheStartScreenWaitsForTheLaunchPathsToOpen) {
  struct Case {
    const char* name;
    bool opens;
  };
  for (const Case& c : {Case{"a repository", true}, Case{"a folder that is not there", false}}) {
    SCOPED_TRACE(c.name);
    Workspace ws;
    TestRepo repo;
    // The failing path is a missing folder inside a real repository's folder, so it cannot exist
    // by chance.
    const fs::path path = c.opens ? repo.dir() : repo.dir() / "missing";
    // Slowing `rev-parse` and shortening the patience let `open` return with the path still
    // waiting, which is the moment the first check is about.
    ws.slow("rev-parse", 0.5);
    ws.patience = std::chrono::milliseconds(20);
    ws.open({path.string()});
    // A missing folder may already have failed by now, and then the start screen rightly stands.
    // So this moment is checked only for the path that opens.
    if (c.opens) {
      EXPECT_FALSE(ws.drawn("tree-start"));
    }
    // A path leaves the waiting set whether it opened or failed, so one wait serves both cases.
    ASSERT_TRUE(ws.wait_until([&] { return ws.tree().open_order.waiting.empty(); }));
    ws.settle();
    // The start screen needs both no current repository and no launch path waiting. After the wait
    // only the first is still in question.
    EXPECT_EQ(ws.drawn("tree-start"), !c.opens);
    EXPECT_EQ(ws.tree().repos.size(), c.opens ? 1u : 0u);
  }
}

TEST(ViewTest, TheWindowSystemsTitleIsTheCurrentRepositorysName) {
  Workspace ws;
  TestRepo first, second;
  first.commit_file("a.txt", "a\n", "first");
  second.commit_file("b.txt", "b\n", "second");
  ws.open({first.dir().string(), second.dir().string()});
  // The title is read again at each call, so every check sees the one set by the latest frame.
  const auto title = [&] { return ws.w->window().options().title; };
  // Which of the two repositories is current after opening is not assumed; the title is compared
  // with whichever it is. The later checks switch to a known number first.
  EXPECT_EQ(title(), real(ws.current().paths.work_tree).filename().string());
  ws.act([](Ruvo& state, TreeContext& cx) { switch_repo(state, 1, cx); });
  EXPECT_EQ(title(), real(first.dir()).filename().string());
  ws.act([](Ruvo& state, TreeContext& cx) { switch_repo(state, 2, cx); });
  EXPECT_EQ(title(), real(second.dir()).filename().string());
  ws.act([](Ruvo& state, TreeContext& cx) {
    // Both are closed in one step, so the next frame has no current repository and `render_tree`
    // falls back to the program's name.
    close_repo(state, 1, cx);
    close_repo(state, 2, cx);
  });
  EXPECT_EQ(title(), "UlvoTree");
}

TEST(ViewTest, TheSummaryCountsEveryChangeButIgnoredFiles) {
  Workspace ws;
  // Repositories are numbered in the order they are opened: `only_ignored` is 1, `changed` is 2
  // and `one` is 3.
  TestRepo only_ignored, changed, one;
  // The .gitignore is committed, since an untracked one would itself count as a change.
  only_ignored.commit_file(".gitignore", "*.log\n", "ignore logs");
  // build.log matches *.log, so the status lists it as ignored and the count stays at zero.
  only_ignored.write("build.log", "noise\n");
  changed.commit_file("a.txt", "a\n", "first");
  // One edited tracked file and one untracked file make the 2 of the expected text.
  changed.write("a.txt", "b\n");
  changed.write("new.txt", "new\n");
  // A single change checks the singular form of the text.
  one.commit_file("a.txt", "a\n", "first");
  one.write("a.txt", "b\n");
  ws.open({only_ignored.dir().string(), changed.dir().string(), one.dir().string()});
  // This has to stand before the switches below, as `drawn_summary` reads the texts of the frames
  // they draw.
  ws.w->window().keep_drawn_texts(true);
  std::vector<std::string> titles;
  for (RepoId id : {1u, 2u, 3u}) {
    ws.act([&](Ruvo& t, TreeContext& cx) { switch_repo(t, id, cx); });
    EXPECT_TRUE(ws.drawn(numbered("tree-summary", id))) << id;
    titles.push_back(drawn_summary(ws, id));
  }
  EXPECT_THAT(titles, ElementsAre("Nothing to commit", "2 files changed", "1 file changed"));
  ASSERT_TRUE(std::holds_alternative<status::WorkStatus>(ws.current().status));
  shot(ws, "tree-view-summary");
  dark(ws);
  // The loop ended on repository 3, so its summary is the one on screen.
  expect_dark(ws, numbered("tree-summary", 3), &Palette::surface);
  shot(ws, "tree-view-summary-dark");
}

TEST(ViewTest, TheStatusBarNamesTheBranchItsUpstreamAndThePath) {
  Workspace ws;
  Tracked tracked;
  // Neither this commit nor the next is pushed, so the branch is 2 ahead of its upstream and 0
  // behind.
  tracked.work.commit_file("g.txt", "g\n", "second");
  tracked.work.commit_file("h.txt", "h\n", "third");
  ws.open({tracked.work.dir().string()});
  const std::string path = real(tracked.work.dir()).string();
  EXPECT_THAT(bar(ws), ElementsAre("tree-branch: main", "tree-upstream: origin/main ↑2 ↓0", "tree-path: " + path));
  for (const char* id : {"tree-branch", "tree-upstream", "tree-path"}) EXPECT_TRUE(ws.drawn(id)) << id;
  shot(ws, "tree-view-status-bar");

  // The remote branch goes: the upstream is still configured, without counts.
  tracked.bare.git({"branch", "-D", "main"});
  // Pruning removes the local record of origin/main but leaves the branch's upstream setting in
  // the configuration. The status then has an upstream without counts, which `status_items` words
  // as gone.
  tracked.work.git({"fetch", "-q", "--prune", "origin"});
  ws.act([](Ruvo& t, TreeContext& cx) { refresh_repo(t, 1, cx); });
  EXPECT_THAT(bar(ws), ElementsAre("tree-branch: main", "tree-upstream: origin/main is gone", "tree-path: " + path));

  // While the status is read again only the path stands; a detached HEAD says where it is.
  ws.act([](Ruvo& t, TreeContext& cx) {
    // The branch and upstream items come from the status, while the path comes from the
    // repository's own record and so outlives it.
    find_repo(t, 1)->status = Reading{};
    cx.notify();
  });
  EXPECT_THAT(bar(ws), ElementsAre("tree-path: " + path));
  EXPECT_FALSE(ws.drawn("tree-branch"));
  // A detached HEAD is on no branch and so has no upstream: the bar is left with two items.
  tracked.work.git({"checkout", "-q", "--detach", "HEAD"});
  ws.act([](Ruvo& t, TreeContext& cx) { refresh_repo(t, 1, cx); });
  // The label shows the first seven digits of the commit's hash.
  EXPECT_THAT(bar(ws), ElementsAre("tree-branch: Detached at " + tracked.work.head().substr(0, 7), "tree-path: " + path));
  ws.act([](Ruvo& t, TreeContext& cx) { close_repo(t, 1, cx); });
  EXPECT_TRUE(bar(ws).empty());
}

// An interrupted operation of each kind in a real repository: a conflict on f.txt.
struct Interrupted {
  TestRepo repo;
  // The commit made on topic, which the cherry-pick is told to apply.
  std::string theirs;
  // A word other than merge, rebase or cherry-pick leaves an ordinary repository on main with no
  // operation under way.
  explicit Interrupted(const std::string& how) {
    // Both branches start from this commit and then change the same line of f.txt, so combining
    // them in any of the three ways stops on a conflict.
    repo.commit_file("f.txt", "base\n", "base");
    repo.branch("topic");
    repo.checkout("topic");
    theirs = repo.commit_file("f.txt", "topic\n", "topic change");
    repo.checkout("main");
    repo.commit_file("f.txt", "main\n", "main change");
    // Git reports failure when it stops on a conflict. That is the wanted outcome here, so the
    // result is dropped.
    if (how == "merge") (void)repo.git_result({"merge", "topic"});
    if (how == "rebase") {
      // The rebase has to start on topic, whose commit is then replayed onto main. The merge and
      // the cherry-pick run on main and bring topic's commit in.
      repo.checkout("topic");
      (void)repo.git_result({"rebase", "main"});
    }
    if (how == "cherry-pick") (void)repo.git_result({"cherry-pick", theirs});
  }
};

TEST(ViewTest, TheOperationBannerOffersSkipForEveryKindButAMerge) {
  struct Row {
    std::string how;
    ops::OperationKind kind;
    // The English start of the banner's name, checked apart from the text key.
    std::string starts;
    bool skip;
  };
  for (const Row& row : {Row{"merge", ops::OperationKind::Merge, "Merging ", false},
                         Row{"rebase", ops::OperationKind::Rebase, "Rebasing onto ", true},
                         Row{"cherry-pick", ops::OperationKind::CherryPick, "Cherry-picking ", true}}) {
    SCOPED_TRACE(row.how);
    Workspace ws;
    Interrupted interrupted(row.how);
    ws.open({interrupted.repo.dir().string()});
    const auto* read = std::get_if<std::optional<ops::OperationState>>(&ws.current().operation);
    // Two things are tested: that the operation was read at all, and that the read found one under
    // way.
    ASSERT_TRUE(read && *read);
    EXPECT_EQ((*read)->kind, row.kind);
    ASSERT_TRUE(ws.drawn("tree-op"));
    // The name is built from the same key and names as the banner to find it. The check on its
    // first words then catches a key with the wrong text.
    const auto* banner = ws.w->accessible_named(
        ulvo_ui::i18n::tr(ws.app(), row.kind == ops::OperationKind::Merge      ? "tree.op.merging"
                                    : row.kind == ops::OperationKind::Rebase ? "tree.op.rebasing"
                                                                             : "tree.op.picking",
                          {{"ours", (*read)->current}, {"theirs", (*read)->incoming}}));
    ASSERT_TRUE(banner);
    EXPECT_THAT(banner->properties.name, ::testing::StartsWith(row.starts));
    EXPECT_EQ(banner->properties.description, "Resolve the conflicts and mark each file resolved, then continue.");
    EXPECT_TRUE(ws.drawn("tree-op-continue"));
    EXPECT_EQ(ws.drawn("tree-op-skip"), row.skip);
    EXPECT_TRUE(ws.drawn("tree-op-abort"));
    shot(ws, "tree-view-operation-" + row.how);
    // The kinds share one banner with one background, so a single dark check is enough for them.
    if (row.how == "rebase") {
      dark(ws);
      expect_dark(ws, "tree-op", &Palette::warning_subtle);
      shot(ws, "tree-view-operation-rebase-dark");
    }
  }
}

TEST(ViewTest, TheOperationBannerStopsAskingForResolutionsOnceNoConflictIsLeft) {
  Workspace ws;
  Interrupted interrupted("merge");
  ws.open({interrupted.repo.dir().string()});
  const std::string advice = "Resolve the conflicts and mark each file resolved, then continue.";
  const auto* read = std::get_if<std::optional<ops::OperationState>>(&ws.current().operation);
  ASSERT_TRUE(read && *read);
  // Kept as a string of its own because the refresh below may replace the operation that `read`
  // points into.
  const std::string title =
      ulvo_ui::i18n::tr(ws.app(), "tree.op.merging", {{"ours", (*read)->current}, {"theirs", (*read)->incoming}});
  const auto* banner = ws.w->accessible_named(title);
  ASSERT_TRUE(banner);
  EXPECT_EQ(banner->properties.description, advice);
  // Both places are noted while the conflict stands, for the comparison after it is settled.
  const ulvo_gui::Bounds continue_at = ws.w->bounds("tree-op-continue");
  const ulvo_gui::Bounds abort_at = ws.w->bounds("tree-op-abort");

  interrupted.repo.write("f.txt", "settled\n");
  // Adding the file marks it resolved but does not end the merge, so the banner must stay and only
  // its second line may change.
  interrupted.repo.git({"add", "f.txt"});
  ws.act([](Ruvo& t, TreeContext& cx) { refresh_repo(t, 1, cx); });
  ASSERT_TRUE(ws.drawn("tree-op"));
  EXPECT_TRUE(ws.drawn("tree-op-continue"));
  bool advised = false;
  // The whole tree is searched, since the old advice must not linger anywhere, neither as a name
  // nor as a description.
  for (const auto& node : ulvo_gui::accessibility_tree(ws.w->window()))
    advised = advised || node.properties.description == advice || node.properties.name == advice;
  EXPECT_FALSE(advised);
  // The second line says what is left instead, and the buttons stay where they were.
  banner = ws.w->accessible_named(title);
  ASSERT_TRUE(banner);
  EXPECT_EQ(banner->properties.description, "No conflict is left to resolve: continue when ready.");
  EXPECT_EQ(ws.w->bounds("tree-op-continue"), continue_at);
  EXPECT_EQ(ws.w->bounds("tree-op-abort"), abort_at);
}

// A rebase whose step failed replays no commit: the banner names none, nor asks for resolutions.
TEST(ViewTest, ARebaseStoppedByAFailedStepNamesNoCommitBeingApplied) {
  Workspace ws;
  TestRepo repo;
  repo.commit_file("f.txt", "base\n", "base");
  repo.branch("topic");
  // This commit goes to main, since `branch` alone does not switch to topic. The two branches
  // touch different files, so the rebase meets no conflict.
  repo.commit_file("g.txt", "main\n", "main change");
  repo.checkout("topic");
  // The rebase below replays this commit and then runs `false`, which always fails. It stops with
  // nothing unmerged and no commit half applied.
  repo.commit_file("h.txt", "topic\n", "topic change");
  (void)repo.git_result({"rebase", "--exec", "false", "main"});
  ws.open({repo.dir().string()});
  const auto* read = std::get_if<std::optional<ops::OperationState>>(&ws.current().operation);
  ASSERT_TRUE(read && *read);
  EXPECT_EQ((*read)->kind, ops::OperationKind::Rebase);
  // The empty name is what makes `operation_texts` choose the text about stopping between commits.
  EXPECT_TRUE((*read)->incoming.empty());
  const auto* banner = ws.w->accessible_named("Rebasing onto " + (*read)->current + ", stopped between commits");
  ASSERT_TRUE(banner);
  EXPECT_EQ(banner->properties.description, "No conflict is left to resolve: continue when ready.");
  EXPECT_TRUE(ws.drawn("tree-op-continue"));
  EXPECT_TRUE(ws.drawn("tree-op-abort"));
}

TEST(ViewTest, AnOperationThatDidNotReadIsAnErrorBannerWithoutButtons) {
  Workspace ws;
  TestRepo repo;
  repo.commit_file("f.txt", "base\n", "base");
  ws.open({repo.dir().string()});
  // With nothing under way the read holds an empty optional, which draws no banner at all.
  EXPECT_FALSE(ws.drawn("tree-op"));
  ws.act([](Ruvo& t, TreeContext& cx) {
    // The failure is written straight into the state, so the repository itself stays whole.
    find_repo(t, 1)->operation = ReadFailed{"fatal: unreadable rebase folder"};
    cx.notify();
  });
  EXPECT_TRUE(ws.w->accessible_named("What Git is doing did not read: fatal: unreadable rebase folder"));
  // A failed read tells no kind of operation, so there is nothing that Continue or Abort could be
  // applied to.
  EXPECT_FALSE(ws.drawn("tree-op-continue"));
  EXPECT_FALSE(ws.drawn("tree-op-abort"));
}

TEST(ViewTest, TheNetworkBannerShowsTheRunAndItsProgressAndStopsOnce) {
  Workspace ws;
  Tracked tracked;
  ws.open({tracked.work.dir().string()});
  // Long enough that the shots below are taken while it runs, however slow the machine: the stop ends it.
  ws.slow("fetch", 30);
  ws.act([](Ruvo& t, TreeContext& cx) { network::fetch_remote(t, "origin", cx); });
  // The wait is for some progress as well as for the run, as comparing the banner's detail with an
  // empty text would prove little.
  ASSERT_TRUE(ws.wait_until([&] { return ws.current().queue->remote_run && !ws.current().queue->remote_run->progress.empty(); }));
  const auto* banner = ws.w->accessible_named("Fetching…");
  ASSERT_TRUE(banner);
  EXPECT_EQ(banner->properties.description, ws.current().queue->remote_run->progress);
  ASSERT_TRUE(ws.w->accessible_named("Stop"));
  // An empty description marks the button as available here; the check further down expects a text
  // once it is not.
  EXPECT_EQ(ws.w->accessible_named("Stop")->properties.description, "");
  shot(ws, "tree-view-network");
  dark(ws);
  expect_dark(ws, "tree-net", &Palette::info_subtle);
  shot(ws, "tree-view-network-dark");

  // Once a stop was asked, the button takes no more clicks.
  ws.act([](Ruvo& t, TreeContext& cx) {
    // The flag is set by hand so that the run goes on while the unavailable button is drawn. A
    // real stop would end it.
    find_repo(t, 1)->queue->remote_run->stop_asked = true;
    cx.notify();
  });
  EXPECT_NE(ws.w->accessible_named("Stop")->properties.description, "");
  shot(ws, "tree-view-network-stopping-dark");
  ws.act([](Ruvo& t, TreeContext& cx) {
    // Cleared again so that the click below lands on an available button and goes through the real
    // stop.
    find_repo(t, 1)->queue->remote_run->stop_asked = false;
    cx.notify();
  });
  ws.w->input.click("tree-net-stop");
  ws.settle();
  ASSERT_TRUE(ws.wait_until([&] { return !ws.current().queue->remote_run; }));
  EXPECT_FALSE(ws.drawn("tree-net"));
  EXPECT_THAT(ws.toasts(), ::testing::Contains("Stopped"));
}

TEST(ViewTest, RepositoryTabsAreKeyedByTheRepositoryNumber) {
  Workspace ws;
  TestRepo a, b, c;
  for (TestRepo* repo : {&a, &b, &c}) repo->commit_file("f.txt", "f\n", "first");
  ws.open({a.dir().string(), b.dir().string(), c.dir().string()});
  // Closing the middle one separates number from position: repository 3 now stands second but
  // keeps its id.
  ws.act([](Ruvo& t, TreeContext& cx) { close_repo(t, 2, cx); });
  ASSERT_EQ(ws.tabs().size(), 2u);
  EXPECT_TRUE(ws.drawn(ulvo_gui::element_id("editor-tab-{}", "1")));
  EXPECT_TRUE(ws.drawn(ulvo_gui::element_id("editor-tab-{}", "3")));
  EXPECT_FALSE(ws.drawn(ulvo_gui::element_id("editor-tab-{}", "2")));
  // Repository 1 is made current first, so the click on tab 3 has something to change.
  ws.act([](Ruvo& t, TreeContext& cx) { switch_repo(t, 1, cx); });

  ws.w->input.click(ulvo_gui::element_id("editor-tab-{}", "3"));
  ws.settle();
  EXPECT_EQ(ws.tree().current, std::optional<RepoId>(3));
  EXPECT_TRUE(ws.drawn(numbered("tree-summary", 3)));
  // The first tab's close button closes repository 1.
  ws.w->input.mouse_move(ulvo_gui::element_id("editor-tab-{}", "1"));
  // Close buttons are numbered by position from 0, unlike the tabs: 0 is the first tab, here
  // repository 1.
  ws.w->input.click(ElementId("close", 0));
  ws.settle();
  EXPECT_EQ(ws.tabs(), (std::vector<fs::path>{real(c.dir())}));

  // The callbacks parse the ids the strip was given, and do nothing once the workspace is gone.
  auto weak = ws.main->tree.downgrade();
  // This calls the strip's callback directly. Repository 3 is the only one left and already
  // current, so it has to stay so.
  select_repo_tab(weak, "3", ws.app());
  EXPECT_EQ(ws.tree().current, std::optional<RepoId>(3));
  ws.act([](Ruvo& t, TreeContext& cx) { close_repo(t, 3, cx); });
  // With no repository open and none waiting, the strip is left out altogether.
  EXPECT_FALSE(ws.drawn("tree-tabs"));
  EXPECT_TRUE(ws.drawn("tree-start"));
}

TEST(ViewTest, TheStartScreenDispatchesItsActionsAndOpensARecentRow) {
  Workspace ws;
  TestRepo older, newer;
  for (TestRepo* repo : {&older, &newer}) repo->commit_file("f.txt", "f\n", "first");
  ws.open();
  EXPECT_TRUE(ws.drawn("tree-start"));
  EXPECT_FALSE(ws.drawn(numbered("tree-recent", 0)));  // no rows and nothing in their place
  shot(ws, "tree-view-start-empty");
  ws.act([&](Ruvo& t, TreeContext& cx) {
    // The list is filled by hand, which fixes the order: row 0 is `newer` and row 1 is `older`.
    t.recent = {real(newer.dir()), real(older.dir())};
    cx.notify();
  });
  const auto* row = ws.w->accessible_named(path_display_name(real(newer.dir())));
  ASSERT_TRUE(row);
  // The name is only the last folder, so the description carries the full path to tell apart two
  // folders of the same name.
  EXPECT_EQ(row->properties.description, real(newer.dir()).string());
  // The list is 24 rem wide, at 16 pixels each: 384 pixels.
  EXPECT_FLOAT_EQ(ws.w->bounds("tree-recent-list").size.width, 24 * 16);
  // The column centres its children across the window.
  EXPECT_NEAR(ws.w->bounds(numbered("tree-recent", 1)).center().x, ws.w->bounds("tree-start").center().x, 1);
  shot(ws, "tree-view-start");
  dark(ws);
  expect_dark(ws, "tree-start", &Palette::surface);
  shot(ws, "tree-view-start-dark");

  // Open and New reach the panel through the window's listeners; Clone… opens its dialog.
  ws.w->input.click("tree-open");
  ws.settle();
  ws.w->input.click("tree-new");
  ws.settle();
  ASSERT_EQ(ws.desktop->prompts().size(), 2u);
  // The prompts stand in the order of the clicks: Open takes several folders at once, New only
  // one.
  EXPECT_TRUE(ws.desktop->prompts()[0].paths.multiple);
  EXPECT_FALSE(ws.desktop->prompts()[1].paths.multiple);
  // An answer without paths is a cancelled prompt. Both are answered that way, so nothing is
  // opened or created.
  for (int i = 0; i < 2; ++i) ws.desktop->answer_paths(ulvo_gui::PathsAnswer(std::optional<std::vector<std::string>>()));
  ws.settle();
  ws.w->input.click("tree-clone");
  ws.settle();
  ASSERT_TRUE(ws.tree().ask);
  EXPECT_TRUE(std::holds_alternative<asks::Clone>(*ws.tree().ask));
  // The dialog must go before the next steps: it lies over the rows, and while it stands the close
  // command leaves the repository alone.
  ws.act([](Ruvo& t, TreeContext&) { t.ask.reset(); });

  ws.w->input.click(numbered("tree-recent", 1));
  ws.settle();
  EXPECT_EQ(ws.tabs(), (std::vector<fs::path>{real(older.dir())}));
  // secondary-w closes it again from inside the window.
  ws.w->input.keystrokes("secondary-w");
  ws.settle();
  EXPECT_TRUE(ws.tabs().empty());
}

TEST(ViewTest, TheCloneStateNamesTheFolderAndStopsOnce) {
  Workspace ws;
  TestRepo repo;
  repo.commit_file("f.txt", "f\n", "first");
  ws.open({repo.dir().string()});
  ws.act([](Ruvo& t, TreeContext& cx) {
    // Only the record is written and no Git runs, so progress and stop can be set to exactly what
    // the screen should show.
    t.clone = CloneRun{.target = "/home/moss/projects/lantern", .progress = "Receiving objects:  12% (120/1000)", .stop_asked = true};
    cx.notify();
  });
  EXPECT_TRUE(ws.drawn("tree-cloning"));
  // The tabs and the status bar are drawn outside the body, so a clone that takes the body over
  // leaves them standing.
  EXPECT_TRUE(ws.drawn("tree-tabs"));
  EXPECT_TRUE(ws.drawn("tree-path"));
  // Asked to stop already: the button takes no click.
  EXPECT_NE(ws.w->accessible_named("Stop")->properties.description, "");
  ws.w->input.click("tree-clone-stop");
  ws.settle();
  EXPECT_TRUE(ws.tree().clone);
  shot(ws, "tree-view-clone");
  dark(ws);
  expect_dark(ws, "tree-cloning", &Palette::surface);
  shot(ws, "tree-view-clone-dark");
  ws.act([](Ruvo& t, TreeContext&) { t.clone.reset(); });
}

TEST(ViewTest, PathDisplayNamesAreTheLastComponentOrTheWholePath) {
  EXPECT_EQ(path_display_name("/home/moss/lantern"), "lantern");
  EXPECT_EQ(path_display_name("/home/moss/lantern/"), "lantern");
  // The root has no last component, so the whole path stands in for it.
  EXPECT_EQ(path_display_name("/"), "/");
  // ".." would name no folder to a reader, so here too the whole path is kept.
  EXPECT_EQ(path_display_name("/home/moss/.."), "/home/moss/..");
  // A lone byte e9 is not valid UTF-8. It becomes the replacement character, which is the three
  // bytes ef bf bd.
  EXPECT_EQ(path_display_name(fs::path(std::string("/srv/caf\xe9"))), "caf\xef\xbf\xbd");
}

}  // namespace
}  // namespace ulvo_tree::tree
