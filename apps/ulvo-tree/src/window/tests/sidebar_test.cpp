// The sidebar: its tab strip and the first read each tab starts, the History tab drawn over a
// real history, and the labels the window and the panes share.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/ulvo-tree/src/history/history_tab.h"
#include "apps/ulvo-tree/src/panes/pane_parts.h"
#include "apps/ulvo-tree/src/tests/workspace_window.h"
#include "apps/ulvo-tree/src/window/sidebar.h"
#include "apps/ulvo-tree/src/workspace/file_view/look_records.h"
#include "apps/ulvo-tree/src/workspace/history/hist_state.h"
#include "apps/ulvo-tree/src/workspace/history/history_records.h"
#include "apps/ulvo-tree/src/workspace/opening.h"
#include "apps/ulvo-tree/src/workspace/refs/refs_records.h"
#include "components/src/forms/text.h"
#include "libs/ulvo-gui/div.h"
#include "libs/ulvo-gui/view.h"
#include "libs/ulvo-ui/i18n.h"
#include "tests/support/git_repo.h"

namespace ulvo_tree::tree {
namespace {

namespace text = ulvo_components::forms::text;
using ::testing::IsEmpty;
using ::testing::SizeIs;
using ulvo_gui::ElementId;

// How many git runs since the last look ran `command` (after any "-c" settings).
std::size_t ran(Workspace& ws, std::string_view command) {
  std::size_t n = 0;
  for (const auto& run : ws.runs("")) {
    const std::string padded = " " + run + " ";
    n += padded.find(" " + std::string(command) + " ") != std::string::npos ? 1 : 0;
  }
  return n;
}

// The sidebar alone in a window as tall as a main window's.
class Sidebar : public ::testing::Test {
 protected:
  void open(const ulvo_test::TestRepo& repo) {
    ws.content = [](const MainWindow& main, ulvo_gui::Window&, ulvo_gui::App& app) {
      return ulvo_gui::AnyElement(ulvo_gui::view(main.tree.read(app).changes));
    };
    ws.open();
    ws.open_path(repo.dir());
    ws.forget_runs();
    ws.w->redraw();
  }
  void choose(SideTab tab) {
    ws.act([tab](Ruvo& state, TreeContext& cx) { select_side_tab(state, tab, cx); });
  }
  bool drawn(ElementId id) { return ws.w->harness.bounds(id).has_value(); }
  ElementId row_of(std::string_view hash) {
    return ElementId(ElementId("tree-log", static_cast<std::int64_t>(ws.current().id)), ElementId(hash));
  }

  Workspace ws;
};

TEST_F(Sidebar, TheHistoryTabDrawsMergesBranchTipsAndALaneRunningPastTheLoadedPage) {
  ulvo_test::TestRepo repo;
  ulvo_test::generate_history(repo, {.commits = 2300, .merge_every = 6, .files = 40, .branches = 3, .tags = 3});
  // A topic that left the root long ago and was committed to last: its lane runs from the top
  // of the list down to the root, past the first page.
  const std::string root = repo.git_line({"rev-list", "--max-parents=0", "main"});
  repo.git({"checkout", "-q", "-b", "topic", root});
  repo.commit_file("topic.txt", "topic\n", "Topic work on an old base");
  repo.checkout("main");
  open(repo);
  choose(SideTab::History);
  ws.w->redraw();
  const auto& shown = ws.current();
  ASSERT_EQ(shown.history->commit_items.size(), 2000u);
  EXPECT_GE(shown.history->graph_layout.graph().width(), 3u);
  const auto& last = shown.history->graph_layout.graph().rows()[1999];
  EXPECT_GE(last.edges.size(), 2u);  // the topic's lane, and the main line's, still open
  EXPECT_TRUE(drawn("tree-side"));
  EXPECT_TRUE(drawn("tree-find"));
  EXPECT_TRUE(drawn("tree-search"));
  const auto top = ws.w->bounds(row_of(shown.history->commit_items[0].hash.view()));
  EXPECT_GT(top.left(), 16);  // the graph column stands before the rows
  ws.w->save("tree-history-tab");

  // A search shows its matches without the graph column.
  ws.act([](Ruvo& state, TreeContext& cx) {
    state.search_input.update(cx.app(), [](text::TextInput& input, text::TextInputContext& icx) {
      text::text_input_set_text(input, "Merge side work", icx);
    });
    hist::apply_search(state, cx);
  });
  ws.w->redraw();
  ASSERT_FALSE(ws.current().history->commit_items.empty());
  const auto found = ws.w->bounds(row_of(ws.current().history->commit_items[0].hash.view()));
  EXPECT_LT(found.left(), top.left());
  // "Commit ID" chosen with the text in the box searches again at once, in the new mode.
  ws.act([](Ruvo& state, TreeContext& cx) {
    state.search_mode = find_mode_of("hash");
    hist::apply_search(state, cx);
  });
  ws.w->redraw();
  EXPECT_TRUE(drawn("tree-log-empty"));
  EXPECT_TRUE(ws.current().history->search);
}

TEST_F(Sidebar, TheSearchFieldTakesTheRestOfTheRowBesideTheFindMode) {
  ulvo_test::TestRepo repo;
  repo.commit_file("a.txt", "a\n", "first");
  open(repo);
  choose(SideTab::History);
  ws.w->redraw();
  const auto strip = ws.w->bounds("tree-side");
  const auto find = ws.w->bounds("tree-find");
  const auto search = ws.w->bounds("tree-search");
  EXPECT_GT(search.left(), find.left());
  // Up to the row's padding of half a rem.
  EXPECT_NEAR(search.right(), strip.right() - 8, 1);
}

TEST_F(Sidebar, ARepositoryWithoutCommitsSaysSoAndAReadErrorHidesTheRows) {
  ulvo_test::TestRepo repo;
  open(repo);
  choose(SideTab::History);
  ws.w->redraw();
  EXPECT_TRUE(drawn("tree-log-empty"));
  EXPECT_FALSE(drawn(ElementId(ElementId("tree-log", static_cast<std::int64_t>(ws.current().id)), "rows")));
  ws.act([](Ruvo& state, TreeContext& cx) {
    state.repos[0].history->history_error = "git failed";
    cx.notify();
  });
  ws.w->redraw();
  EXPECT_TRUE(drawn("tree-log-error"));
  EXPECT_FALSE(drawn("tree-log-empty"));
}

TEST_F(Sidebar, EachTabStartsItsFirstReadOnceAndEveryChoiceClosesTheFileView) {
  ulvo_test::TestRepo repo;
  repo.commit_file("a.txt", "a\n", "first");
  open(repo);
  ws.act([](Ruvo& state, TreeContext& cx) {
    state.file_view->look = FileView{FileBlame{}, *state.current, "a.txt"};
    select_side_tab(state, SideTab::History, cx);
    select_side_tab(state, SideTab::History, cx);  // the first read is still running
  });
  EXPECT_EQ(ran(ws, "log"), 1u);
  EXPECT_FALSE(ws.tree().file_view->look);
  EXPECT_EQ(ws.tree().side_tab, SideTab::History);
  choose(SideTab::History);
  EXPECT_EQ(ran(ws, "log"), 0u);

  choose(SideTab::Places);
  EXPECT_EQ(ran(ws, "worktree"), 1u);
  choose(SideTab::Changes);
  choose(SideTab::Places);
  EXPECT_EQ(ran(ws, "worktree"), 0u);

  // Refs read once are not read again by the tab.
  ws.act([](Ruvo& state, TreeContext&) { state.repos[0].refs_state->refs = std::vector<hist::RefEntry>{}; });
  choose(SideTab::Branches);
  EXPECT_EQ(ran(ws, "for-each-ref"), 0u);
  EXPECT_TRUE(std::holds_alternative<std::vector<hist::RefEntry>>(ws.current().refs_state->refs));
}

TEST_F(Sidebar, ATabClickSelectsItsTabAndAnUnknownSegmentIsChanges) {
  ulvo_test::TestRepo repo;
  repo.commit_file("a.txt", "a\n", "first");
  open(repo);
  for (auto [segment, tab] : {std::pair{"changes", SideTab::Changes}, std::pair{"history", SideTab::History},
                              std::pair{"branches", SideTab::Branches}, std::pair{"places", SideTab::Places},
                              std::pair{"History", SideTab::Changes}, std::pair{"", SideTab::Changes}}) {
    EXPECT_EQ(changes::side_tab_of(segment), tab) << segment;
  }
  for (auto tab : {SideTab::Changes, SideTab::History, SideTab::Branches, SideTab::Places})
    EXPECT_EQ(changes::side_tab_of(changes::segment_of(tab)), tab);
  EXPECT_TRUE(ws.w->accessible_named("History") != nullptr);
}

TEST(SidebarLabels, BranchLabelsChangedFilesAndPersonLines) {
  ulvo_components::testing::WidgetWindow w([](ulvo_gui::Window&, ulvo_gui::App&) { return ulvo_gui::AnyElement(ulvo_gui::div()); },
                                           {100, 100}, [](ulvo_gui::App& app) { ulvo_ui::i18n::install_catalogs("en-US", app); });
  struct Case {
    std::optional<std::string> oid, head;
    std::string label;
  };
  for (const Case& c : {Case{"0123456789abcdef", "main", "main"}, Case{"0123456789abcdef", std::nullopt, "Detached at 0123456"},
                        Case{"abc", std::nullopt, "Detached at abc"}, Case{std::nullopt, std::nullopt, "Detached at "},
                        Case{std::nullopt, "trunk", "trunk, no commits yet"}}) {
    status::WorkStatus status;
    status.oid = c.oid;
    status.head = c.head;
    EXPECT_EQ(changes::branch_label(status, w.app()), c.label);
  }
  using ulvo_components::primitives::icon::IconName;
  const auto none = changes::changed_files_label(0, w.app());
  EXPECT_EQ(none.icon, IconName::CircleCheck);
  EXPECT_EQ(none.text, "Nothing to commit");
  const auto one = changes::changed_files_label(1, w.app());
  EXPECT_EQ(one.icon, IconName::GitBranch);
  EXPECT_EQ(one.text, "1 file changed");
  EXPECT_EQ(changes::changed_files_label(12, w.app()).text, "12 files changed");
  EXPECT_THAT(changes::person_line("Ada", "ada@example.com", 0), ::testing::MatchesRegex("Ada <ada@example.com>, 19[67][0-9]-[0-9-]+ [0-9:]+"));
}

}  // namespace
}  // namespace ulvo_tree::tree
