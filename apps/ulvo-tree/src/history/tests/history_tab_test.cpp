// The History tab in the main window over a history of many parallel lanes: the graph column
// keeps to its share of the sidebar so that every subject has its room, the lanes past the column
// are cut at its edge, widening the sidebar shows more of them, and a click on the graph column
// selects its row's commit.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <vector>

#include "apps/ulvo-tree/src/tests/workspace_window.h"
#include "apps/ulvo-tree/src/window/sidebar.h"
#include "apps/ulvo-tree/src/workspace/history/history_records.h"
#include "libs/ulvo-gui/paint.h"
#include "tests/support/git_repo.h"

namespace ulvo_tree::tree {
namespace {

using ulvo_gui::Bounds;
using ulvo_gui::ElementId;

// A merge of `lanes` side lines of two commits each, all started from one base: at the merge's
// row every line is open at once.
void make_parallel_lanes(const ulvo_test::TestRepo& repo, std::size_t lanes) {
  const std::string base = repo.commit_file("base.txt", "base\n", "Base");
  const std::string tree = repo.git_line({"rev-parse", base + "^{tree}"});
  std::vector<std::string> merge{"commit-tree", tree, "-p", base, "-m", fmt::format("Merge {} lanes", lanes)};
  for (std::size_t lane = 0; lane < lanes; ++lane) {
    std::string tip = base;
    for (int step = 1; step <= 2; ++step) {
      tip = repo.git_line({"commit-tree", tree, "-p", tip, "-m", fmt::format("Lane {} step {}", lane, step)});
    }
    merge.insert(merge.end(), {"-p", tip});
  }
  repo.git({"update-ref", "refs/heads/main", repo.git_line(merge)});
}

class HistoryLanes : public ::testing::Test {
 protected:
  void SetUp() override {
    make_parallel_lanes(repo, 40);
    ws.open();
    ws.open_path(repo.dir());
    ws.act([](Ruvo& state, TreeContext& cx) { select_side_tab(state, SideTab::History, cx); });
    ws.advance_ms(1000);  // the sidebar has slid open
    ws.w->redraw();
    ASSERT_GE(ws.current().history->graph_layout.graph().width(), 40u);
  }

  ElementId row_of(std::size_t index) {
    return ElementId(ElementId("tree-log", static_cast<std::int64_t>(ws.current().id)),
                     ElementId(ws.current().history->commit_items[index].hash.view()));
  }
  ElementId graph_of(std::size_t index) { return ElementId(row_of(index), "graph"); }
  ElementId subject_of(std::size_t index) { return ElementId(row_of(index), "subject"); }
  Bounds list() {
    return ws.w->bounds(ElementId(ElementId("tree-log", static_cast<std::int64_t>(ws.current().id)), "rows"));
  }
  // The rows wholly in view.
  std::size_t rows_in_view() {
    std::size_t count = 0;
    while (count < ws.current().history->commit_items.size() && ws.w->harness.bounds(row_of(count)) &&
           ws.w->bounds(row_of(count)).bottom() <= list().bottom()) {
      ++count;
    }
    return count;
  }

  ulvo_test::TestRepo repo;
  Workspace ws;
};

TEST_F(HistoryLanes, EverySubjectKeepsItsRoomAndTheLanesAreCutAtTheColumnsEdge) {
  const Bounds rows = list();
  EXPECT_NEAR(ws.w->bounds("left-panel").size.width, 220, 1);
  const std::size_t shown = rows_in_view();
  ASSERT_GE(shown, 10u);
  for (std::size_t i = 0; i < shown; ++i) {
    const Bounds graph = ws.w->bounds(graph_of(i));
    const Bounds subject = ws.w->bounds(subject_of(i));
    EXPECT_LE(graph.size.width, rows.size.width / 3 + 0.5f) << "row " << i;
    EXPECT_GE(subject.size.width, 6 * 16 - 0.5f) << "row " << i;
    EXPECT_LE(subject.right(), rows.right() + 0.5f) << "row " << i;
    EXPECT_GE(subject.left(), graph.right()) << "row " << i;
  }
  // Nothing of a lane is drawn past the column's edge, and the last lanes before it are drawn
  // fainter than the rest.
  const float edge = ws.w->bounds(graph_of(0)).right();
  bool faded = false, whole = false;
  for (const ulvo_gui::Primitive& primitive : ws.w->window().scene().primitives) {
    const auto* path = std::get_if<ulvo_gui::PathPrimitive>(&primitive.shape);
    if (!path || path->path.contours.empty()) continue;
    float left = 1e9f, right = -1e9f, top = 1e9f;
    for (const auto& point : path->path.contours[0]) {
      left = std::min(left, point.x);
      right = std::max(right, point.x);
      top = std::min(top, point.y);
    }
    if (top < rows.top() || left >= edge) continue;  // not a lane of the graph
    const float drawn_to = std::min(right, primitive.clip.right());
    EXPECT_LE(drawn_to, edge + 0.5f);
    if (drawn_to > edge - 8) faded = faded || path->color.a < 1;
    if (right < edge - 24) whole = whole || path->color.a == 1;
  }
  EXPECT_TRUE(faded);
  EXPECT_TRUE(whole);
  ws.w->save("tree-history-40-lanes");
}

TEST_F(HistoryLanes, AClickOnTheGraphColumnSelectsItsRowsCommit) {
  const Bounds graph = ws.w->bounds(graph_of(3));
  ws.w->input.click(ulvo_gui::Point{graph.left() + 4, graph.center().y});
  ws.settle();
  ASSERT_TRUE(ws.current().history->commit_view.oid);
  EXPECT_EQ(*ws.current().history->commit_view.oid, ws.current().history->commit_items[3].hash.view());
}

TEST_F(HistoryLanes, WideningTheSidebarShowsMoreLanes) {
  const float before = ws.w->bounds(graph_of(0)).size.width;
  const Bounds edge = ws.w->bounds(ElementId("left-panel", "edge"));
  ws.w->input.drag(edge.center(), {edge.center().x + 200, edge.center().y});
  ws.settle();
  ws.w->redraw();
  EXPECT_NEAR(ws.w->bounds("left-panel").size.width, 420, 2);
  const float after = ws.w->bounds(graph_of(0)).size.width;
  EXPECT_GT(after, before + 50);
  EXPECT_LE(after, list().size.width / 3 + 0.5f);
  EXPECT_GE(ws.w->bounds(subject_of(0)).size.width, 6 * 16 - 0.5f);
}

}  // namespace
}  // namespace ulvo_tree::tree
