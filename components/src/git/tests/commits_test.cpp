/*
 * Tests the commit list from its small rules up to a rendered history: ref tones and labels, when
 * to load more, the geometry of one graph cell, and then the whole list. CellWindow and ListWindow
 * put the widget in a test window; ListWindow builds the list from its own members at each draw,
 * so a test sets `graph` or `selected` and then redraws. Results are read from painted shapes,
 * bounds, pixels, the accessibility data, captured log messages and the records that the callbacks
 * leave.
 */
#include "components/src/git/commits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "components/src/git/tests/history_rows.h"
#include "components/src/tests/widget_window.h"
#include "libs/ulvo-gui/canvas.h"
#include "libs/ulvo-gui/div.h"
#include "tests/support/log_capture.h"

namespace ulvo_components::git::commits {
namespace {

using data_display::badge::BadgeTone;
using graph::GraphEdge;
using graph::GraphEdgeKind;
using testing::near;
using testing::painted;
using testing::rgb;
using testing::WidgetWindow;
using ulvo_gui::AnyElement;
using ulvo_gui::App;
using ulvo_gui::ElementId;
using ulvo_gui::Point;
using ulvo_gui::Window;

// Has to equal the target that the list logs under, or the captured messages come back empty.
constexpr std::string_view kTarget = "ulvo_components::git::commits";

// Author and date are the same throughout, so rows differ by hash, subject and refs alone.
CommitEntry entry(std::string hash, std::string subject, std::vector<std::string> refs = {}) {
  CommitEntry e;
  e.hash = SharedText(std::move(hash));
  e.subject = SharedText(std::move(subject));
  e.author = SharedText("Moss Lantern");
  e.date = SharedText("2026-03-04 05:06");
  for (auto& ref : refs) e.refs.push_back(SharedText(std::move(ref)));
  return e;
}

PagedList<CommitEntry> numbered(std::size_t count) {
  std::vector<CommitEntry> entries;
  // The index stands in front of the zeros: entry 1 is "c10000000" and entry 10 is "c100000000".
  // The full hashes differ, and so do the row ids made from them, but both shorten to "c100000",
  // so rows can't be told apart by short hash.
  for (std::size_t i = 0; i < count; ++i) entries.push_back(entry("c" + std::to_string(i) + "0000000", "commit " + std::to_string(i)));
  return PagedList<CommitEntry>(std::move(entries));
}

// A straight line of `count` rows on lane 0.
GraphRows line_graph(std::size_t count) {
  // One edge runs from the row's top to the dot and one from the dot to the bottom, so the rows
  // join into an unbroken line and each paints two paths. The dot is on lane 0 and the row is one
  // lane wide.
  std::vector<GraphRow> rows(count, GraphRow{{{0, 0, GraphEdgeKind::Into}, {0, 0, GraphEdgeKind::Parent}}, 0, 1});
  return GraphRows(std::move(rows));
}

TEST(CommitRows, RefTonesLabelsAndShortHashes) {
  EXPECT_EQ(ref_tone("main"), BadgeTone::Info);
  EXPECT_EQ(ref_tone("origin/main"), BadgeTone::Neutral);
  EXPECT_EQ(ref_tone("v1.2"), BadgeTone::Warning);
  EXPECT_EQ(ref_tone("v/next"), BadgeTone::Warning);  // the leading "v" goes first
  // Refs follow the subject in the order given; without any, the parentheses go too.
  EXPECT_EQ(commit_label(entry("abc", "Fix the parser", {"main", "origin/main", "v1.2"})),
            "Fix the parser (main, origin/main, v1.2)");
  EXPECT_EQ(commit_label(entry("abc", "Fix the parser")), "Fix the parser");
  // Seven characters are kept, and a shorter hash comes back whole.
  EXPECT_EQ(short_hash("0123456789abcdef"), "0123456");
  EXPECT_EQ(short_hash("abc"), "abc");
}

TEST(CommitRows, MoreIsWantedWhenTheRowsInViewComeWithin20OfTheEnd) {
  // The range ends one past the last row in view. With 30 rows, an end of 10 leaves exactly 20 and
  // asks for more, while an end of 9 leaves 21 and doesn't.
  EXPECT_TRUE(near_the_end({0, 10}, 30));
  EXPECT_FALSE(near_the_end({0, 9}, 30));
  EXPECT_TRUE(near_the_end({25, 30}, 30));
}

// One cell alone in a window: its painted paths and dot, in window coordinates.
struct CellWindow {
  // Lanes are 16 px wide, the row 32 px high and the stroke 1.5 px. `width` is the number of lanes
  // that the cell is given, which may exceed what the row uses.
  explicit CellWindow(GraphRow row, std::size_t width = 6)
      : w([row = std::move(row), width](Window&, App& app) {
          LaneColors colors = app.global<theme::Theme>().palette.categorical;
          // In a row, so that the box around the cell takes the cell's own width.
          return AnyElement(ulvo_gui::div().flex().flex_row().child(
              ulvo_gui::div().id("cell").child(graph_cell(row, width, colors, 16, 32, 1.5f))));
        }, {200, 100}) {}
  WidgetWindow w;
};

TEST(GraphCell, EachEdgeIsOneSegmentInTheColourOfItsLargerLaneThenTheDot) {
  struct Case {
    GraphEdge edge;
    // The cell stands in the window's top left corner, so these points are both cell and window
    // coordinates. Lane 5, for example, is at 5.5 × 16 = 88.
    Point from, to;
    std::size_t colour;
  };
  // x(n) = (n + 0.5) × 16; top 0, middle 16, bottom 32.
  const Case cases[] = {
      {{1, 0, GraphEdgeKind::Into}, {24, 0}, {8, 16}, 1},
      {{0, 2, GraphEdgeKind::Parent}, {8, 16}, {40, 32}, 2},
      {{3, 3, GraphEdgeKind::Through}, {56, 0}, {56, 32}, 3},
      {{2, 5, GraphEdgeKind::Parent}, {40, 16}, {88, 32}, 5},
      {{9, 9, GraphEdgeKind::Through}, {152, 0}, {152, 32}, 1},  // lane 9: the second colour
  };
  for (const Case& c : cases) {
    // A new window for each edge, so that the single path found belongs to it. Ten lanes take 160
    // px, which leaves lane 9 inside the 200 px window.
    CellWindow cell(GraphRow{{c.edge}, 0, 10}, 10);
    const auto paths = painted<ulvo_gui::PathPrimitive>(cell.w.window());
    ASSERT_EQ(paths.size(), 1u);
    const auto& path = paths[0];
    ASSERT_EQ(path.path.contours.size(), 1u);
    ASSERT_EQ(path.path.contours[0].size(), 2u);
    EXPECT_EQ(path.path.contours[0][0], c.from) << c.edge.from << "->" << c.edge.to;
    EXPECT_EQ(path.path.contours[0][1], c.to) << c.edge.from << "->" << c.edge.to;
    EXPECT_EQ(path.path.stroke_width, 1.5f);
    // The larger lane gives the colour in whichever direction the edge runs: 1 to 0 takes colour
    // 1, and 0 to 2 takes colour 2. Past the last colour the index starts over, so 9 lands on 1.
    EXPECT_EQ(path.color, cell.w.palette().categorical[c.colour]) << c.edge.from << "->" << c.edge.to;
  }
}

TEST(GraphCell, TheDotSitsOnTheCommitsLaneOverItsEdgesAndTheCellKeepsItsSize) {
  CellWindow cell(GraphRow{{{0, 0, GraphEdgeKind::Through}, {2, 1, GraphEdgeKind::Into}, {1, 1, GraphEdgeKind::Parent}}, 1, 3});
  EXPECT_EQ(painted<ulvo_gui::PathPrimitive>(cell.w.window()).size(), 3u);
  const auto quads = painted<ulvo_gui::Quad>(cell.w.window());
  ASSERT_FALSE(quads.empty());
  const ulvo_gui::Quad& dot = quads.back();
  // The dot is on lane 1, so x is 1.5 × 16 = 24, and y is half of the 32 px row.
  EXPECT_EQ(dot.bounds.center(), (Point{24, 16}));
  EXPECT_FLOAT_EQ(dot.bounds.size.width, 0.45f * 16);
  EXPECT_EQ(dot.background, cell.w.palette().categorical[1]);
  // The scene paints the dot after every edge.
  const auto& primitives = cell.w.window().scene().primitives;
  EXPECT_TRUE(std::holds_alternative<ulvo_gui::Quad>(primitives.back().shape));
  const ulvo_gui::Bounds bounds = cell.w.bounds("cell");
  // The row uses 3 lanes but the cell was given 6 and takes all 96 px, so the texts after the
  // graph start at the same x in rows of differing width.
  EXPECT_EQ(bounds.size.width, 6 * 16);
  EXPECT_EQ(bounds.size.height, 32);
}

// A list of `count` commits in a window `height` pixels tall, with the owner's parts settable.
struct ListWindow {
  ListWindow(PagedList<CommitEntry> commits, float height, std::optional<GraphRows> graph = {}, float width = 600)
      : commits(std::move(commits)),
        graph(std::move(graph)),
        w([this](Window&, App&) {
          // `this->` is needed here: a plain `commits` would name the constructor's parameter,
          // which has already been moved from. The same goes for `graph`.
          CommitList list("log", this->commits);
          if (this->graph) list = std::move(list).graph(*this->graph);
          if (selected) list = std::move(list).selected(*selected);
          list = std::move(list).on_select(std::make_shared<const std::function<void(std::string_view, Window&, App&)>>(
              [this](std::string_view hash, Window&, App&) { chosen.emplace_back(hash); }));
          return AnyElement(std::move(list).on_load_more(
              std::make_shared<const std::function<void(App&)>>([this](App&) { ++load_more; })));
        }, {width, height}) {}

  // The id nests the commit's full hash under the list's own id, so hashes within one test list
  // have to be distinct.
  ElementId row(const CommitEntry& e) const { return ElementId("log", ElementId(e.hash.view())); }

  PagedList<CommitEntry> commits;
  std::optional<GraphRows> graph;
  // The full hash of the selected commit. A click adds to `chosen` and doesn't change this.
  std::optional<std::string> selected;
  std::vector<std::string> chosen;
  int load_more = 0;
  // Must stay the last member, because its lambda reads the ones above from the first draw on.
  WidgetWindow w;
};

TEST(CommitList, AsksForMoreWhenTheLastRowInViewIsWithin20RowsOfTheEnd) {
  struct Case {
    float height;  // rows of 32 px
    bool asked;
  };
  // 320 px show 10 rows, and 10 + 20 reaches the 30 commits; 288 px show 9, and 29 falls short.
  for (const Case c : {Case{320, true}, Case{288, false}}) {
    ListWindow list(numbered(30), c.height);
    list.w.harness.run_until_idle();
    // Checks whether the list asked at all and not how often, since the number of frames drawn
    // before the window goes idle isn't fixed.
    EXPECT_EQ(list.load_more > 0, c.asked) << c.height;
    // Asked once per frame at most, after the frame's update.
    const int before = list.load_more;
    list.w.redraw();
    EXPECT_LE(list.load_more - before, c.asked ? 1 : 0);
  }
}

TEST(CommitList, NoCommitsBuildNoRowsAndAskNothing) {
  ListWindow list(PagedList<CommitEntry>(), 300);
  list.w.harness.run_until_idle();
  // An empty list is at its end by the 20-row rule, yet it must not ask, or an empty history would
  // go on asking.
  EXPECT_EQ(list.load_more, 0);
  EXPECT_TRUE(painted<ulvo_gui::GlyphsPrimitive>(list.w.window()).empty());
}

TEST(CommitList, ARowCountMismatchIsLoggedOncePerDataAndRowsPastTheGraphDrawBare) {
  // Has to exist before the list, whose first draw already logs the mismatch.
  ulvo_test::LogCapture capture;
  ListWindow list(numbered(8), 300, line_graph(5));
  for (int frame = 0; frame < 3; ++frame) list.w.redraw();
  EXPECT_EQ(capture.messages(kTarget),
            (std::vector<std::string>{"commit list: 5 graph rows for 8 commits; rows past them draw bare"}));
  for (std::size_t i = 0; i < 8; ++i) {
    // Rows with a cell start after it (one lane of 16 px); bare rows at the list's left edge.
    EXPECT_EQ(list.w.bounds(list.row(list.commits[i])).left(), i < 5 ? 16 : 0) << "row " << i;
  }
  // Two paths for each of the five rows that have a graph, and none for the three bare ones.
  EXPECT_EQ(painted<ulvo_gui::PathPrimitive>(list.w.window()).size(), 5u * 2);

  // New data logs again; data that fits logs nothing, and a mismatch after it is new again.
  list.graph = line_graph(6);
  list.w.redraw();
  list.graph = line_graph(8);
  list.w.redraw();
  // As many rows as the first graph had, but the fitting one in between makes the mismatch new, so
  // it is logged again. The second redraw after it adds nothing.
  list.graph = line_graph(5);
  list.w.redraw();
  list.w.redraw();
  EXPECT_EQ(capture.messages(kTarget),
            (std::vector<std::string>{"commit list: 5 graph rows for 8 commits; rows past them draw bare",
                                      "commit list: 6 graph rows for 8 commits; rows past them draw bare",
                                      "commit list: 5 graph rows for 8 commits; rows past them draw bare"}));
}

TEST(CommitList, TheSelectedRowFillsWithActiveAndOthersHoverAndAClickSelects) {
  ListWindow list(numbered(5), 300);
  list.selected = list.commits[1].hash.str();
  list.w.redraw();
  const auto& palette = list.w.palette();
  auto inside = [&](std::size_t i) {  // in the row's padding, left of its avatar
    const ulvo_gui::Bounds b = list.w.bounds(list.row(list.commits[i]));
    return Point{b.left() + 3, b.center().y};
  };
  EXPECT_TRUE(near(list.w.pixel(inside(1)), rgb(palette.active)));
  // The pointer over the selected row must not change its fill: active wins over hover.
  list.w.input.mouse_move(inside(1));
  EXPECT_TRUE(near(list.w.pixel(inside(1)), rgb(palette.active)));
  // Checked before the pointer gets there, so that the match below is known to come from hovering.
  EXPECT_FALSE(near(list.w.pixel(inside(2)), rgb(palette.hover)));
  list.w.input.mouse_move(inside(2));
  EXPECT_TRUE(near(list.w.pixel(inside(2)), rgb(palette.hover)));

  list.w.input.click(list.row(list.commits[3]));
  EXPECT_EQ(list.chosen, (std::vector<std::string>{list.commits[3].hash.str()}));
  // The click on commit 3 was only reported. `selected` still holds the hash of commit 1, so that
  // row is the one read out as selected.
  const auto* node = list.w.accessible_named("commit 1");
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->properties.selected, std::optional<bool>(true));
}

TEST(CommitList, RefsAreTaggedInTheirTonesAndNamedInTheLabel) {
  std::vector<CommitEntry> entries{entry("0123456789", "Tip", {"main", "origin/main", "v1.2"}), entry("abc", "Short")};
  ListWindow list(PagedList<CommitEntry>(std::move(entries)), 200);
  EXPECT_NE(list.w.accessible_named("Tip (main, origin/main, v1.2)"), nullptr);
  const ElementId tip = list.row(list.commits[0]);
  // Tags are numbered from 0 within their row, so three refs give ref-0 to ref-2 and a fourth must
  // be missing.
  for (std::size_t n = 0; n < 3; ++n) EXPECT_TRUE(list.w.harness.bounds(ElementId(tip, ulvo_gui::element_id("ref-{}", n))));
  EXPECT_FALSE(list.w.harness.bounds(ElementId(tip, "ref-3")));
  EXPECT_TRUE(list.w.harness.bounds(ElementId(tip, "author")));
}

TEST(CommitList, ACommitWithThousandsOfRefsBuildsTheTagsARowHasRoomForAndNamesThemAll) {
  std::vector<std::string> names;
  std::string label = "Tip (";
  for (int n = 0; n < 5000; ++n) {
    names.push_back("b" + std::to_string(n));
    // Builds the expected label "Tip (b0, b1, ...", to which the closing parenthesis is added at
    // the lookup.
    label += (n > 0 ? ", b" : "b") + std::to_string(n);
  }
  std::vector<CommitEntry> entries{entry("0123456789", "Tip", names)};
  ListWindow list(PagedList<CommitEntry>(std::move(entries)), 200, std::nullopt, 4000);
  EXPECT_NE(list.w.accessible_named(label + ")"), nullptr);
  const ElementId tip = list.row(list.commits[0]);
  // Tags 0 to 31 are built and the next is not, even in a window 4000 px wide: 32 of the 5000
  // refs. The label still names them all, so nothing is lost to a screen reader.
  EXPECT_TRUE(list.w.harness.bounds(ElementId(tip, ulvo_gui::element_id("ref-{}", 31))));
  EXPECT_FALSE(list.w.harness.bounds(ElementId(tip, ulvo_gui::element_id("ref-{}", 32))));
}

TEST(CommitList, ANarrowListShortensEveryTextToAnEllipsisAndCutsNone) {
  // As wide as the sidebar, a little wider, and wide enough for everything.
  for (const float width : {220.0f, 300.0f, 600.0f}) {
    std::vector<CommitEntry> entries{entry("0123456789", "Say how to build in the README", {"main", "v0.2"}),
                                     entry("abcdef0123", "Add subtraction to the math module"),
                                     entry("fedcba9876", "Write", {"feature/docs", "origin/feature/docs"})};
    ListWindow list(PagedList<CommitEntry>(std::move(entries)), 200, {}, width);
    list.w.redraw();
    std::size_t runs = 0;
    for (const ulvo_gui::Primitive& primitive : list.w.window().scene().primitives) {
      const auto* glyphs = std::get_if<ulvo_gui::GlyphsPrimitive>(&primitive.shape);
      if (!glyphs) continue;
      ++runs;
      // Within the pixel that layout rounds to.
      const float right = glyphs->origin.x + glyphs->line->width;
      // Uses the line's own width, which clipping doesn't shorten. A text merely cut off by its
      // box would reach past the clip's right edge and fail, while one shortened to an ellipsis
      // ends before it.
      EXPECT_LE(right, std::min(primitive.clip.right(), width) + 1) << "width " << width << ", a run at x " << glyphs->origin.x;
      // Never an ellipsis alone, where a name was: a text shows a few letters or goes whole.
      EXPECT_GT(glyphs->line->stops.size(), 2u) << "width " << width << ", a run at x " << glyphs->origin.x;
    }
    EXPECT_GE(runs, 3u) << width;  // every subject at least
  }
}

// The first 40 commits of a generated history with merges, side branches and tags, laid out in
// two pages as the history reads them: side lines whose commits lie past the loaded rows run on
// to the last row.
TEST(CommitList, ARealHistoryWithItsGraphRendered) {
  ulvo_test::TestRepo repo;
  ulvo_test::generate_history(repo, {.commits = 120, .merge_every = 4, .files = 10, .branches = 3, .tags = 3});
  // Newer work on top: a topic merged into main, and one forked far below the loaded page.
  repo.branch("topic-a", "main~3");
  repo.checkout("topic-a");
  repo.commit_file("a.txt", "a1\n", "Topic A: first step");
  repo.commit_file("a.txt", "a2\n", "Topic A: second step");
  repo.branch("topic-b", "main~70");
  repo.checkout("topic-b");
  repo.commit_file("b.txt", "b1\n", "Topic B: an old idea revisited");
  repo.checkout("main");
  ASSERT_TRUE(repo.merge("topic-a", "Merge topic-a"));
  const test_history::HistoryRows history = test_history::read_history_rows(repo);
  const std::vector<CommitEntry>& all = history.rows;
  // The loaded page ends on a row that a side line passes: its commits lie past the page.
  const std::vector<GraphRow> whole = graph::layout_commit_graph(test_history::graph_commits(history, 0, all.size()));
  // Starts at 40 and grows until the page's last row has an edge running through it. The layout of
  // the whole history serves only this search; the rows shown come from the paged layout below.
  std::size_t count = 40;
  auto passed = [&](std::size_t row) {
    for (const GraphEdge& edge : whole[row].edges) {
      if (edge.kind == GraphEdgeKind::Through) return true;
    }
    return false;
  };
  while (count < all.size() && !passed(count - 1)) ++count;
  // Some commits must remain past the page, or no side line could lead out of it.
  ASSERT_LT(count, all.size());
  std::vector<CommitEntry> loaded(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(count));
  const std::size_t half = count / 2;
  graph::GraphLayout layout;
  // Pages go in from the top of the history, the second starting at `half`, where the first ended.
  // The layout carries its open lanes from one page into the next, so order and borders both
  // matter.
  layout.add(test_history::graph_commits(history, 0, half));
  layout.add(test_history::graph_commits(history, half, count));
  const GraphRows& rows = layout.graph();
  ASSERT_EQ(rows.size(), count);
  std::size_t merges = 0, tips = 0;
  for (std::size_t i = 0; i < count; ++i) {
    merges += history.parents[i].size() > 1;
    tips += !loaded[i].refs.empty();
  }
  // Makes sure that the generated history really has merges and refs on the page, so the saved
  // picture isn't just a straight line.
  EXPECT_GT(merges, 3u);
  EXPECT_GT(tips, 1u);

  PagedList<CommitEntry> commits;
  // Split at the same row as the graph, so the list receives its commits in two pages too.
  commits.append(std::vector<CommitEntry>(loaded.begin(), loaded.begin() + static_cast<std::ptrdiff_t>(half)));
  commits.append(std::vector<CommitEntry>(loaded.begin() + static_cast<std::ptrdiff_t>(half), loaded.end()));
  // The window is as high as all the rows together, so the last one is drawn without scrolling.
  ListWindow list(std::move(commits), static_cast<float>(count * 32), rows);
  list.selected = loaded[2].hash.str();
  list.w.redraw();
  list.w.save("commit_list_graph");
  // A row without a cell would start at 0, as in the mismatch test. Starting after the graph's
  // full width in lanes of 16 px shows that the last commit still has its graph row.
  EXPECT_EQ(list.w.bounds(list.row(loaded.back())).left(), static_cast<float>(rows.width() * 16));
}

}  // namespace
}  // namespace ulvo_components::git::commits
