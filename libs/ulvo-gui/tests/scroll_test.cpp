#include <gtest/gtest.h>

#include <vector>

#include "libs/ulvo-gui/scroll.h"

namespace ulvo_gui {
namespace {

Bounds rect(float x, float y, float w, float h) { return {{x, y}, {w, h}}; }

// A viewport 100 high over ten children of 30 stacked from the top (content 300 high).
ScrollHandle column() {
  ScrollHandle handle;
  std::vector<Bounds> children;
  for (int i = 0; i < 10; ++i) children.push_back(rect(0, i * 30.0f, 200, 30));
  handle.record_frame(rect(10, 20, 200, 100), {200, 300});
  handle.record_children(children);
  return handle;
}

TEST(ScrollTest, OffsetIsZeroOrNegativeAndStaysWithinTheContent) {
  auto handle = column();
  EXPECT_EQ(handle.offset(), (Point{0, 0}));
  EXPECT_EQ(handle.bounds(), rect(10, 20, 200, 100));
  EXPECT_EQ(handle.max_scroll(), (Size{0, 200}));
  EXPECT_TRUE(handle.set_offset({0, -120}));
  EXPECT_FALSE(handle.set_offset({0, -120}));
  ScrollHandle copy = handle;
  EXPECT_EQ(copy.offset(), (Point{0, -120}));
  handle.set_offset({-5, -500});
  EXPECT_EQ(handle.offset(), (Point{0, -200}));
  handle.set_offset({0, 40});
  EXPECT_EQ(handle.offset(), (Point{0, 0}));
  EXPECT_TRUE(handle.scroll_by({0, 30}));
  EXPECT_EQ(handle.offset(), (Point{0, -30}));
  // Shrinking content pulls the offset back inside.
  handle.set_offset({0, -200});
  handle.record_frame(rect(10, 20, 200, 100), {200, 150});
  EXPECT_EQ(handle.offset(), (Point{0, -50}));
}

TEST(ScrollTest, ScrollingAChildIntoViewMovesAsLittleAsNeeded) {
  struct Case {
    float start;
    std::size_t child;
    float expected;
  };
  const std::vector<Case> cases = {
      {0, 2, 0},        // 60..90 is in view already
      {0, 3, -20},      // 90..120: its bottom to the viewport's bottom
      {0, 9, -200},     // the last child
      {-150, 4, -120},  // 120..150 above the view: its top to the top
      {-150, 7, -150},  // in view
      {-50, 42, -50},   // unknown child: nothing
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.child);
    auto handle = column();
    handle.set_offset({0, c.start});
    handle.scroll_to_child(c.child);
    EXPECT_EQ(handle.offset().y, c.expected);
  }
}

}  // namespace
}  // namespace ulvo_gui
