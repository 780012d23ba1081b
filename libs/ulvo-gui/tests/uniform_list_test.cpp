/*
 * Checks the list's arithmetic without a window: which rows an offset shows, and which offset
 * reveals a row. Offsets are zero or negative, the distance scrolled down, and row ranges leave
 * out their last index. The scroll handle is checked apart, as a holder of one pending request.
 */
#include <gtest/gtest.h>

#include <vector>

#include "libs/ulvo-gui/uniform_list.h"

namespace ulvo_gui {
namespace {

TEST(UniformListTest, OnlyTheRowsInViewAreVisible) {
  struct Case {
    float offset, viewport, row;
    std::size_t count;
    RowRange expected;
  };
  // The first row is rounded down and the end up: at -10 the view spans 10 to 610, or 0.5 to 30.5
  // rows, giving {0, 31}.
  const std::vector<Case> cases = {
      {0, 600, 20, 1'000'000, {0, 30}},
      {-10, 600, 20, 1'000'000, {0, 31}},        // two rows cut at the edges
      {-19'999'400, 600, 20, 1'000'000, {999'970, 1'000'000}},
      {0, 600, 20, 10, {0, 10}},                  // fewer rows than room
      {-100, 600, 20, 0, {0, 0}},
      {0, 0, 20, 10, {0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offset);
    EXPECT_EQ(visible_rows(c.offset, c.viewport, c.row, c.count), c.expected);
  }
}

TEST(UniformListTest, RevealMovesOnlyWhenTheRowIsNotWhollyVisible) {
  // Rows of 20 in a viewport of 100 (five rows), 1,000,000 rows; the view starts at row 10.
  const float start = -200;
  struct Case {
    const char* name;
    std::size_t row;
    ScrollStrategy strategy;
    float expected;
  };
  // Row 500 spans 10,000 to 10,020, so centring puts its middle, 10,010, at 50 in the view. Row 3
  // ends at 80, and aligning that with the bottom would give +20, which is held at 0.
  const std::vector<Case> cases = {
      {"visible, top", 12, ScrollStrategy::Top, start},
      {"visible, centre", 10, ScrollStrategy::Center, start},
      {"visible, bottom", 14, ScrollStrategy::Bottom, start},
      {"below, top", 500, ScrollStrategy::Top, -10'000},
      {"below, centre", 500, ScrollStrategy::Center, -(10'000 + 10 - 50)},
      {"below, bottom", 500, ScrollStrategy::Bottom, -(10'020 - 100)},
      {"above, top", 3, ScrollStrategy::Top, -60},
      {"above, bottom", 3, ScrollStrategy::Bottom, 0},   // never above the first row
      {"first row, centre", 0, ScrollStrategy::Center, 0},
      {"last row, top", 999'999, ScrollStrategy::Top, -(20'000'000 - 100)},
      {"the row just below, bottom", 15, ScrollStrategy::Bottom, -220},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(reveal_row(start, 100, 20, 1'000'000, c.row, c.strategy), c.expected);
  }
}

TEST(UniformListTest, TheLatestRevealRequestWins) {
  UniformListScrollHandle handle;
  EXPECT_FALSE(handle.take_request());
  // Copies share one request slot, so a request taken through either is gone for both.
  UniformListScrollHandle copy = handle;
  handle.scroll_to_item(5, ScrollStrategy::Top);
  copy.scroll_to_item(9, ScrollStrategy::Bottom);
  auto request = handle.take_request();
  ASSERT_TRUE(request);
  EXPECT_EQ(request->index, 9u);
  EXPECT_EQ(request->strategy, ScrollStrategy::Bottom);
  EXPECT_FALSE(copy.take_request());
}

}  // namespace
}  // namespace ulvo_gui
