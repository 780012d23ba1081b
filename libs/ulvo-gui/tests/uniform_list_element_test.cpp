/*
 * Draws uniform lists in a test window and checks which rows get built and where they land. Test
 * and list share a scroll handle: the list reports its measured row height through it, and the
 * test leaves reveal requests in it for a later frame to carry out. Positions are looked up by
 * element id and describe the last frame drawn, where a row that was not built has none, so the
 * window must draw after a change before bounds are read.
 */
#include <gtest/gtest.h>

#include "libs/ulvo-gui/testing/simulated_input.h"
#include "libs/ulvo-gui/tests/window_fixture.h"
#include "libs/ulvo-gui/uniform_list.h"

namespace ulvo_gui {
namespace {

using testing::WindowHarness;

TEST(UniformListElementTest, AMillionRowsBuildOnlyTheVisibleOnesAndRevealActsOnlyWhenNeeded) {
  WindowHarness harness;
  UniformListScrollHandle handle;
  std::size_t built = 0;
  testing::open_fn(harness, [&](Window&, App&) {
    return AnyElement(uniform_list("rows", 1'000'000, [&](RowRange range, Window&, App&) {
                        std::vector<AnyElement> rows;
                        for (std::size_t i = range.first; i < range.last; ++i)
                          rows.push_back(AnyElement(div().id(ElementId("row", static_cast<std::int64_t>(i))).h(px(20))));
                        // A row built only to be measured comes through here too, so 30 rows in
                        // view count as 31.
                        built += range.size();
                        return rows;
                      })
                          .track_scroll(handle)
                          .size_full());
  }, {400, 600});
  auto row_top = [&](std::int64_t i) { return harness.bounds(ElementId("row", i))->top(); };
  // The count is cleared to cover this reveal alone, and the window draws before returning so that
  // the caller reads bounds from after the move.
  auto reveal = [&](std::size_t index, ScrollStrategy strategy) {
    built = 0;
    handle.scroll_to_item(index, strategy);
    harness.window().refresh();
    harness.run_until_idle();
  };
  // One row measured, then the thirty in view; a frame that knows the rows' height builds no more.
  EXPECT_EQ(handle.row_height(), 20);
  built = 0;
  harness.window().refresh();
  harness.run_until_idle();
  EXPECT_EQ(built, 31u);
  EXPECT_EQ(row_top(29), 580);
  EXPECT_FALSE(harness.bounds(ElementId("row", 30)));

  reveal(500'000, ScrollStrategy::Center);
  // Centred, a row of 20 in 600 has its top at (600 - 20) / 2 = 290. That cuts a row at both
  // edges: 31 in view and one measured make the limit of 32.
  EXPECT_EQ(row_top(500'000), 290);
  EXPECT_LE(built, 32u);
  reveal(500'005, ScrollStrategy::Top);  // in view: nothing moves
  EXPECT_EQ(row_top(500'000), 290);
  reveal(500'020, ScrollStrategy::Top);  // partly below: to the top
  EXPECT_EQ(row_top(500'020), 0);
  reveal(500'010, ScrollStrategy::Bottom);  // above: its bottom to the bottom
  EXPECT_EQ(row_top(500'010), 580);
  // Centred, the last row would leave 290 pixels empty below it, so the offset stops where that
  // row ends at 600.
  reveal(999'999, ScrollStrategy::Center);  // never past the end
  EXPECT_EQ(row_top(999'999), 580);

  // The latest request wins.
  handle.scroll_to_item(10, ScrollStrategy::Top);
  reveal(20, ScrollStrategy::Top);
  EXPECT_EQ(row_top(20), 0);

  testing::SimulatedInput input(harness);
  // Row 21 starts at 20, so scrolling down by 30 takes it to -10: the wheel moves by pixels, not
  // whole rows.
  input.wheel({200, 300}, {0, 30});
  EXPECT_EQ(row_top(21), -10);
  EXPECT_EQ(handle.row_height(), 20);
}

// A list as high as its rows, sized from its handle's row height: the frame that first learns
// the rows' height asks for another, where the list takes the height they need.
TEST(UniformListElementTest, AListSizedByItsRowHeightIsSizedAgainOnceTheRowsAreMeasured) {
  WindowHarness harness;
  UniformListScrollHandle handle;
  testing::open_fn(harness, [&](Window&, App&) {
    const float row = handle.row_height() > 0 ? handle.row_height() : 10;  // a guess until measured
    return AnyElement(div().size_full().flex().flex_col().child(
        uniform_list("rows", 2, [](RowRange range, Window&, App&) {
          std::vector<AnyElement> rows;
          for (std::size_t i = range.first; i < range.last; ++i)
            rows.push_back(AnyElement(div().id(ElementId("row", static_cast<std::int64_t>(i))).h(px(36))));
          return rows;
        })
            .track_scroll(handle)
            .w_full()
            .h(px(2 * row))));
  }, {400, 300});
  // No refresh is called here: the second frame must come from the list itself, or its height
  // would stay 2 * 10 = 20.
  harness.run_until_idle();
  EXPECT_EQ(handle.row_height(), 36);
  EXPECT_EQ(harness.bounds("rows")->size.height, 72);
  EXPECT_EQ(harness.bounds(ElementId("row", 1))->bottom(), 72);
}

TEST(UniformListElementTest, RowsOfSeveralKindsTakeTheHeightOfTheTallestSizingRow) {
  // Rows 5, 15, 25… are tall; the list is told where the first of each kind is.
  struct Case {
    std::vector<std::size_t> sizing;
    float height;
  };
  // The order of sizing rows does not matter, and 1,000, past the 100 rows, adds nothing. With
  // none given, nothing is measured and the height stays 0.
  for (const Case& c : {Case{{}, 0}, Case{{0}, 20}, Case{{0, 5}, 36}, Case{{15, 0, 1'000}, 36}}) {
    WindowHarness harness;
    UniformListScrollHandle handle;
    testing::open_fn(harness, [&](Window&, App&) {
      return AnyElement(uniform_list("rows", 100, [](RowRange range, Window&, App&) {
                          std::vector<AnyElement> rows;
                          for (std::size_t i = range.first; i < range.last; ++i)
                            rows.push_back(AnyElement(
                                div().id(ElementId("row", static_cast<std::int64_t>(i))).h(px(i % 10 == 5 ? 36 : 20))));
                          return rows;
                        })
                            .track_scroll(handle)
                            .sizing_rows(c.sizing)
                            .size_full());
    }, {400, 600});
    EXPECT_EQ(handle.row_height(), c.height) << c.sizing.size() << " sizing rows";
    if (c.height == 0) continue;
    EXPECT_EQ(harness.bounds(ElementId("row", 11))->top(), 11 * c.height) << "a short row keeps the top of its slot";
  }
}

TEST(UniformListElementTest, RowRunsDrawEachRowByItsRunAndMeasureTheFirstOfEach) {
  WindowHarness harness;
  UniformListScrollHandle handle;
  std::size_t count = 0;
  // Here i counts from 0 within its own run, not over the whole list, so the name keeps the ids of
  // different runs apart.
  const auto rows_of = [](const char* name, float height) {
    return [name, height](std::size_t i, Window&, App&) {
      return AnyElement(div().id(ElementId(name, static_cast<std::int64_t>(i))).h(px(height)));
    };
  };
  testing::open_fn(harness, [&](Window&, App&) {
    RowRuns runs;
    runs.add(1, rows_of("heading", 30)).add(0, rows_of("none", 99)).add(3, rows_of("a", 20)).add(20, rows_of("b", 24));
    count = runs.count();
    return AnyElement(std::move(runs).list("runs").track_scroll(handle).size_full());
  }, {400, 600});
  EXPECT_EQ(count, 24u) << "an empty run is left out";
  EXPECT_EQ(handle.row_height(), 30) << "the tallest of the runs' first rows";
  // Every slot is 30 high whatever its run: "a" fills slots 1 to 3, so "b" starts at 4 * 30 = 120.
  const std::pair<ElementId, float> tops[] = {{ElementId("heading", 0), 0}, {ElementId("a", 0), 30}, {ElementId("a", 2), 90},
                                              {ElementId("b", 0), 120}, {ElementId("b", 1), 150}};
  for (const auto& [id, top] : tops) EXPECT_EQ(harness.bounds(id)->top(), top) << id.text();
  EXPECT_FALSE(harness.bounds(ElementId("none", 0)));

  // Scrolled so that the list starts inside the second run.
  testing::SimulatedInput input(harness);
  // After 65 pixels, row 0 of "a", spanning 30 to 60, is out of view; row 1 moves from 60 to -5.
  input.wheel({200, 300}, {0, 65});
  EXPECT_FALSE(harness.bounds(ElementId("a", 0)));
  EXPECT_EQ(harness.bounds(ElementId("a", 1))->top(), -5);
  EXPECT_EQ(harness.bounds(ElementId("b", 1))->top(), 85);
}

}  // namespace
}  // namespace ulvo_gui
