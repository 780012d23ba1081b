/*
 * Checks the divider geometry as plain functions, then drives a window holding two comparisons
 * with clicks, drags and arrow keys. The outcome is read in two ways: from the colour of pixels on
 * either side of the divider, and from the captured log lines, which give the place to two
 * decimals.
 */
#include "components/src/data_display/before_after.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "components/src/tests/widget_window.h"
#include "libs/ulvo-gui/div.h"
#include "libs/ulvo-gui/paint.h"
#include "tests/support/log_capture.h"

namespace ulvo_components::data_display::before_after {
namespace {

using testing::WidgetWindow;
using ::testing::ElementsAre;
using ulvo_gui::AnyElement;
using ulvo_gui::App;
using ulvo_gui::div;
using ulvo_gui::px;
using ulvo_gui::Window;

const ulvo_gui::Hsla kBefore{0.0f, 0.8f, 0.5f, 1};      // red
const ulvo_gui::Hsla kAfter{2.0f / 3.0f, 0.8f, 0.5f, 1};  // blue

AnyElement compare(ulvo_gui::ElementId id, float width) {
  return AnyElement(before_after_new(id, div().size_full().bg(kBefore), div().size_full().bg(kAfter)).w(px(width)).h(px(100)));
}

// Two comparisons side by side, 300 and `narrow` px wide, at the window's top left.
struct Pair {
  // Declared before `w`, whose callback reads it through `this`; a new value shows up at the next
  // redraw.
  float narrow = 300;
  WidgetWindow w{[this](Window&, App&) {
                   return AnyElement(div().flex().flex_row().gap(px(20)).child(compare("first", 300)).child(compare("second", narrow)));
                 },
                 ulvo_gui::Size{700, 200}};

  QColor at(float x, float y = 50) { return w.pixel({x, y}); }
  bool shows_before(float x) { return testing::near(at(x), testing::rgb(kBefore), 12); }
  bool shows_after(float x) { return testing::near(at(x), testing::rgb(kAfter), 12); }
};

TEST(BeforeAfterTest, GeometryKeepsTheHandleInsideAndIgnoresATooNarrowComponent) {
  // The handle takes 16 px at each side, which leaves 268 usable: place 1 is 16 + 268 = 284. In
  // the 32 px wide box below nothing is left, hence no place.
  const ulvo_gui::Bounds box{{100, 0}, {300, 80}};
  EXPECT_FLOAT_EQ(divider_x(300, 16, 0.0f), 16);
  EXPECT_FLOAT_EQ(divider_x(300, 16, 1.0f), 284);
  EXPECT_EQ(pointer_position(100, box, 16), 0.0f);
  EXPECT_EQ(pointer_position(1000, box, 16), 1.0f);
  EXPECT_FLOAT_EQ(*pointer_position(250, box, 16), 0.5f);
  EXPECT_EQ(pointer_position(150, ulvo_gui::Bounds{{100, 0}, {32, 80}}, 16), std::nullopt);
  EXPECT_FLOAT_EQ(handle_rems(0), 1.75f);
  EXPECT_FLOAT_EQ(handle_rems(1), 2.0f);
  EXPECT_FLOAT_EQ(handle_rems(2), 2.25f);
}

TEST(BeforeAfterTest, TheDividerStandsInTheMiddleOnceTheComponentWasPaintedAndFollowsPresses) {
  ulvo_test::LogCapture log;
  Pair p;
  EXPECT_TRUE(p.shows_before(40));
  EXPECT_TRUE(p.shows_after(260));
  p.w.save("before_after_middle");

  // Left of the handle's room, so the place clamps to 0 and the divider stands near x = 17, with
  // the handle ending before the pixel sampled at 40.
  p.w.input.click(ulvo_gui::Point{1, 50});  // the far left edge
  EXPECT_TRUE(p.shows_after(40));
  const auto bounds = p.w.bounds("first");
  // Ends 80 px beyond the right edge: the drag still counts there and clamps to 1.
  p.w.input.drag(ulvo_gui::Point{150, 50}, ulvo_gui::Point{bounds.right() + 80, 50});
  EXPECT_TRUE(p.shows_before(260));
  p.w.input.drag(ulvo_gui::Point{150, 50}, ulvo_gui::Point{225, 50});
  EXPECT_TRUE(p.shows_before(200));
  EXPECT_TRUE(p.shows_after(260));
  p.w.save("before_after_moved");
  const auto moves = log.messages(kLogTarget);
  ASSERT_FALSE(moves.empty());
  EXPECT_EQ(moves.front(), "before-after \"first\": divider at 0.00");
  // The painted bounds lie inside the 1 px border: 1 is the left border and 16 half the handle,
  // while 2 and 32 are both borders and the whole handle. That makes 208 / 266, logged as 0.78.
  EXPECT_EQ(moves.back(), "before-after \"first\": divider at " + fmt::format("{:.2f}", (225 - 1 - 16) / (300 - 2 - 32.0f)));
}

TEST(BeforeAfterTest, ArrowKeysStepTheFocusedDividerAndStopAtTheEnds) {
  ulvo_test::LogCapture log;
  Pair p;
  // The click both focuses the component and logs the first place, 0.50, ahead of the three steps.
  p.w.input.click(p.w.bounds("first").center());
  p.w.input.keystrokes("right right right");
  EXPECT_THAT(log.messages(kLogTarget), ElementsAre("before-after \"first\": divider at 0.50", "before-after \"first\": divider at 0.55",
                                                    "before-after \"first\": divider at 0.60", "before-after \"first\": divider at 0.65"));
  // Ten more steps from 0.65 would lead to 1.15; the clamp holds the divider at 1.00.
  for (int i = 0; i < 10; ++i) p.w.input.keystrokes("right");
  EXPECT_EQ(log.messages(kLogTarget).back(), "before-after \"first\": divider at 1.00");
  // Focused, its border takes the focus colour.
  EXPECT_TRUE(testing::near(p.at(p.w.bounds("first").left(), 10), testing::rgb(p.w.palette().focus), 12));
}

TEST(BeforeAfterTest, EachIdKeepsItsOwnPlaceAndANarrowComponentIgnoresPresses) {
  ulvo_test::LogCapture log;
  Pair p;
  p.w.input.click(ulvo_gui::Point{30, 50});
  EXPECT_TRUE(p.shows_before(p.w.bounds("second").left() + 100));  // the second one did not move
  // Inside its border the component is 28 px wide, less than the 32 px handle, so presses find no
  // place. The first redraw paints the new width and stores it, the second draws from the stored
  // one.
  p.narrow = 30;
  p.w.redraw();
  p.w.redraw();
  const auto narrow = p.w.bounds("second");
  p.w.input.click(narrow.center());
  for (const auto& line : log.messages(kLogTarget)) EXPECT_EQ(line.find("second"), std::string::npos) << line;
}

}  // namespace
}  // namespace ulvo_components::data_display::before_after
