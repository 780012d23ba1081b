// The History tab's search as a user meets it, in a sidebar of its default width over a real
// history: where new results start, what the list says while a search is read, the cross that
// brings the plain History back, the "Search in" choice, and the search row's proportions.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/ulvo-tree/src/tests/workspace_window.h"
#include "apps/ulvo-tree/src/window/sidebar.h"
#include "apps/ulvo-tree/src/workspace/history/history_records.h"
#include "libs/ulvo-gui/div.h"
#include "libs/ulvo-gui/view.h"
#include "libs/ulvo-ui/i18n.h"
#include "tests/support/git_repo.h"
#include "tests/support/log_capture.h"

namespace ulvo_tree::tree {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ulvo_gui::ElementId;

// The sidebar's width when the window opens.
constexpr float kSidebarWidth = 220;

class SearchStates : public ::testing::Test {
 protected:
  void open(const ulvo_test::TestRepo& repo) {
    ws.content = [this](const MainWindow& main, ulvo_gui::Window&, ulvo_gui::App& app) {
      return ulvo_gui::AnyElement(ulvo_gui::div().size_full().flex().flex_row().child(
          ulvo_gui::div().w(ulvo_gui::px(sidebar_width)).h_full().flex().flex_col().child(
              ulvo_gui::view(main.tree.read(app).changes))));
    };
    ws.open();
    ws.open_path(repo.dir());
    ws.act([](Ruvo& state, TreeContext& cx) { select_side_tab(state, SideTab::History, cx); });
    ws.w->redraw();
    ws.forget_runs();
  }
  ElementId row_of(std::string_view hash) {
    return ElementId(ElementId("tree-log", static_cast<std::int64_t>(ws.current().id)), ElementId(hash));
  }
  bool drawn(ElementId id) { return ws.w->harness.bounds(id).has_value(); }
  float sidebar_width = kSidebarWidth;
  // Types `query` into the search box and presses Enter.
  void search_for(std::string_view query) {
    ws.w->input.click("tree-search");
    ws.w->input.type_text(query);
    ws.w->input.keystrokes("enter");
    ws.settle();
  }
  std::vector<std::string> log_runs() {
    std::vector<std::string> out;
    for (const auto& run : ws.runs("")) {
      if (run.find(" log ") != std::string::npos) out.push_back(run);
    }
    return out;
  }

  Workspace ws;
};

TEST_F(SearchStates, NewResultsStartAtTheTopAndTheCrossBringsThePlainHistoryBackAtOnce) {
  ulvo_test::TestRepo repo;
  ulvo_test::generate_history(repo, {.commits = 400, .merge_every = 4, .files = 20, .branches = 0, .tags = 0});
  ulvo_test::LogCapture logs;
  open(repo);
  const std::string top = std::string(ws.current().history->commit_items[0].hash.view());
  const auto plain = ws.w->bounds(row_of(top));
  // Far down the plain History.
  const auto over_rows = ws.w->bounds(row_of(top)).center();
  for (int i = 0; i < 10; ++i) ws.w->input.wheel(over_rows, {0, 600});
  ws.settle();
  EXPECT_FALSE(drawn(row_of(top)));

  search_for("merge side");
  const auto& found = ws.current();
  ASSERT_TRUE(found.history->rows_search);
  ASSERT_GT(found.history->commit_items.size(), 50u);
  const auto first = ws.w->bounds(row_of(found.history->commit_items[0].hash.view()));
  EXPECT_NEAR(first.top(), plain.top(), 1) << "the first match leads the list";
  EXPECT_LT(first.left(), plain.left()) << "matches come without the graph";

  ws.forget_runs();
  ws.w->input.click("input-clear");
  ws.settle();
  EXPECT_FALSE(ws.current().history->search);
  EXPECT_FALSE(ws.current().history->rows_search);
  EXPECT_THAT(log_runs(), IsEmpty()) << "the rows set aside come back without a read";
  EXPECT_FALSE(drawn("tree-log-empty"));
  const auto back = ws.w->bounds(row_of(top));
  EXPECT_NEAR(back.left(), plain.left(), 1) << "with their graph";
  EXPECT_NEAR(back.top(), plain.top(), 1);
  EXPECT_EQ(ws.current().history->graph_layout.graph().size(), ws.current().history->commit_items.size());
  for (const auto& message : logs.messages()) EXPECT_THAT(message, Not(HasSubstr("graph rows for")));
}

// A read of a new query keeps the rows of the one before until its page lands: they are no
// answer to it, so the list says that it searches.
TEST_F(SearchStates, WhileASearchIsReadTheListSaysSoWithTheSpinner) {
  ulvo_test::TestRepo repo;
  repo.commit_file("a.txt", "a\n", "first");
  repo.commit_file("b.txt", "b\n", "second");
  open(repo);
  ws.act([](Ruvo& state, TreeContext& cx) {
    OpenRepo& shown = *current_repo(state);
    shown.history->search = hist::HistoryQuery{"needle", hist::FindMode::Content};
    shown.history->history_loading = true;
    cx.notify();
  });
  ws.w->redraw();
  EXPECT_TRUE(drawn("tree-log-searching"));
  EXPECT_TRUE(drawn("tree-log-spinner"));
  EXPECT_FALSE(drawn(row_of(ws.current().history->commit_items[0].hash.view())));
  // A read of the same query again (the refs moved) keeps its rows in view.
  ws.act([](Ruvo& state, TreeContext& cx) {
    OpenRepo& shown = *current_repo(state);
    shown.history->search.reset();
    cx.notify();
  });
  ws.w->redraw();
  EXPECT_FALSE(drawn("tree-log-searching"));
  EXPECT_TRUE(drawn(row_of(ws.current().history->commit_items[0].hash.view())));
}

TEST_F(SearchStates, AnotherKindRunsTheQueryAgainOnlyWhenTheBoxHoldsOne) {
  ulvo_test::TestRepo repo;
  repo.commit_file("a.txt", "hay\n", "first");
  const std::string needle = repo.commit_file("b.txt", "needle\n", "second");
  open(repo);
  const auto choose = [&](std::int64_t option) {
    ws.w->input.click("tree-find");
    ws.w->input.click(ElementId("option", option));
    ws.settle();
  };
  choose(3);  // "Changed text", with an empty box
  EXPECT_EQ(ws.tree().search_mode, hist::FindMode::Content);
  EXPECT_THAT(ws.runs(""), IsEmpty());
  EXPECT_FALSE(ws.current().history->search);

  ws.w->input.click("tree-search");
  ws.w->input.type_text("needle");
  ws.settle();
  EXPECT_THAT(log_runs(), IsEmpty()) << "typing alone runs nothing";
  choose(0);  // "Message": no commit message says needle
  EXPECT_THAT(log_runs(), Contains(HasSubstr("--grep=needle")));
  EXPECT_TRUE(drawn("tree-log-empty"));
  choose(3);
  EXPECT_THAT(log_runs(), Contains(HasSubstr("-Sneedle")));
  ASSERT_EQ(ws.current().history->commit_items.size(), 1u);
  EXPECT_EQ(ws.current().history->commit_items[0].hash.view(), needle);
}

// Each kind's label shows whole on one line in the sidebar's width, and the choice keeps one
// width whichever is chosen, so that the search box beside it does not move.
TEST_F(SearchStates, EachKindsLabelShowsWholeOnOneLineAndTheChoiceKeepsItsWidth) {
  ulvo_test::TestRepo repo;
  repo.commit_file("a.txt", "a\n", "first");
  open(repo);
  ws.w->window().keep_drawn_texts(true);
  const ulvo_gui::Bounds first = ws.w->bounds("tree-find");
  for (const char* mode : {"message", "author", "hash", "content"}) {
    SCOPED_TRACE(mode);
    ws.act([&](Ruvo& state, TreeContext& cx) {
      state.search_mode = find_mode_of(mode);
      cx.notify();
    });
    ws.w->redraw();
    const ulvo_gui::Bounds value = ws.w->bounds(ElementId(ElementId("tree-find"), "value"));
    const std::string label = ulvo_ui::i18n::tr(ws.app(), std::string("tree.find.") + mode);
    std::vector<std::string> shown;
    for (const auto& drawn : ws.w->window().scene().texts)
      if (value.contains(drawn.bounds.center())) shown.push_back(drawn.text);
    EXPECT_EQ(shown, std::vector<std::string>{label});
    EXPECT_EQ(ws.w->bounds("tree-find"), first);
  }
}

// The search field takes the rest of the choice's row where that leaves room for a query, and
// the whole width under the choice where not (the sidebar's narrowest default).
TEST_F(SearchStates, TheSearchFieldTakesTheRestOfItsRowAndAClickOnItsIconFocusesIt) {
  ulvo_test::TestRepo repo;
  repo.commit_file("a.txt", "a\n", "first");
  sidebar_width = 320;
  open(repo);
  auto side = ws.w->bounds("tree-side");
  auto find = ws.w->bounds("tree-find");
  auto search = ws.w->bounds("tree-search");
  EXPECT_GE(search.left(), find.right());
  EXPECT_NEAR(search.right(), side.right() - 8, 1);
  EXPECT_GE(search.size.width, 110) << "search field " << search.size.width << " px";

  sidebar_width = kSidebarWidth;
  ws.w->redraw();
  side = ws.w->bounds("tree-side");
  find = ws.w->bounds("tree-find");
  search = ws.w->bounds("tree-search");
  EXPECT_GE(search.top(), find.bottom());
  EXPECT_NEAR(search.left(), side.left() + 8, 1);
  EXPECT_NEAR(search.right(), side.right() - 8, 1);
  // Room for a query a user can read.
  EXPECT_GE(search.size.width, 110) << "search field " << search.size.width << " px";

  // The magnifier at the field's leading edge.
  ASSERT_FALSE(ws.tree().search_input.read(ws.app()).focus_handle.is_focused(ws.w->window()));
  ws.w->input.click(ulvo_gui::Point{search.left() + 14, search.top() + search.size.height / 2});
  ws.settle();
  EXPECT_TRUE(ws.tree().search_input.read(ws.app()).focus_handle.is_focused(ws.w->window()));
}

}  // namespace
}  // namespace ulvo_tree::tree
