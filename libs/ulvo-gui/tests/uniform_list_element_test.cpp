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
                        built += range.size();
                        return rows;
                      })
                          .track_scroll(handle)
                          .size_full());
  }, {400, 600});
  auto row_top = [&](std::int64_t i) { return harness.bounds(ElementId("row", i))->top(); };
  auto reveal = [&](std::size_t index, ScrollStrategy strategy) {
    built = 0;
    handle.scroll_to_item(index, strategy);
    harness.window().refresh();
    harness.run_until_idle();
  };
  // One row measured, then the thirty in view.
  EXPECT_EQ(built, 31u);
  EXPECT_EQ(row_top(29), 580);
  EXPECT_FALSE(harness.bounds(ElementId("row", 30)));

  reveal(500'000, ScrollStrategy::Center);
  EXPECT_EQ(row_top(500'000), 290);
  EXPECT_LE(built, 32u);
  reveal(500'005, ScrollStrategy::Top);  // in view: nothing moves
  EXPECT_EQ(row_top(500'000), 290);
  reveal(500'020, ScrollStrategy::Top);  // partly below: to the top
  EXPECT_EQ(row_top(500'020), 0);
  reveal(500'010, ScrollStrategy::Bottom);  // above: its bottom to the bottom
  EXPECT_EQ(row_top(500'010), 580);
  reveal(999'999, ScrollStrategy::Center);  // never past the end
  EXPECT_EQ(row_top(999'999), 580);

  // The latest request wins.
  handle.scroll_to_item(10, ScrollStrategy::Top);
  reveal(20, ScrollStrategy::Top);
  EXPECT_EQ(row_top(20), 0);

  testing::SimulatedInput input(harness);
  input.wheel({200, 300}, {0, 30});
  EXPECT_EQ(row_top(21), -10);
  EXPECT_EQ(handle.row_height(), 20);
}

}  // namespace
}  // namespace ulvo_gui
