/*
 * Checks the arithmetic of the side panels in three steps and then their slide. `panel_width`
 * bounds a stored width, `fit_panels` decides what fits beside the page, and `dragged_width`
 * follows the pointer. `update_slot` carries a `Slot` from frame to frame as its panel opens or
 * shuts. Times are passed in, so no test waits.
 */
#include "libs/ulvo-ui/shell/panel.h"

#include <gtest/gtest.h>

#include <vector>

#include "libs/ulvo-gui/testing/test_app.h"
#include "libs/ulvo-gui/tests/window_fixture.h"

namespace ulvo_ui::shell::panel {
namespace {

using std::chrono::milliseconds;
using ulvo_gui::Instant;

TEST(PanelWidthTest, StoredWidthsFallBackToTheDefaultsAndStayWithinTheirBounds) {
  struct Case {
    PanelSide side;
    std::optional<float> stored;
    float viewport;
    float expected;
  };
  // The upper bound is 45% of the viewport: 540 of 1200, and 315 of 700, which also cuts the right
  // default of 320. The lower bounds are 160 on the left and 280 on the right, and they win when
  // the two conflict: 45% of 300 is 135, yet the left panel gets 160.
  const std::vector<Case> cases{
      {PanelSide::Left, std::nullopt, 1000, 220},
      {PanelSide::Right, std::nullopt, 1000, 320},
      {PanelSide::Left, 100, 1000, 160},   // below the minimum
      {PanelSide::Right, 900, 1200, 540},  // 45% of the window
      {PanelSide::Right, std::nullopt, 700, 315},
      // A window so narrow that 45% is under the minimum keeps the minimum.
      {PanelSide::Left, 300, 300, 160},
      {PanelSide::Right, 300, 300, 280},
  };
  for (const Case& c : cases)
    EXPECT_EQ(panel_width(c.side, c.stored, c.viewport), c.expected)
        << "side " << static_cast<int>(c.side) << " in a viewport of " << c.viewport;
}

TEST(PanelFitTest, PanelsFitBesideThePageOrGiveWayRightFirst) {
  struct Case {
    float viewport;
    bool has_left, has_right;
    PanelFit expected;
  };
  // Widths are bounded by the viewport first and then fitted, so `fit_panels` sees 315 and not 320
  // for the right panel at 700.
  auto both = [](float viewport, bool l, bool r) {
    return fit_panels(viewport, panel_width(PanelSide::Left, std::nullopt, viewport),
                      panel_width(PanelSide::Right, std::nullopt, viewport), l, r);
  };
  // The page keeps 360, and the panels share the rest. At 1000 that is 640, enough for 220 + 320.
  // At 800 it is 440, exactly the two minimums. At 700 the right panel hides and the left one
  // regains its full 220. At 500 hiding the right one is not enough, as 140 is under the left
  // minimum, so both go.
  const std::vector<Case> cases{
      {1000, true, true, {220.0f, 320.0f}},
      {800, true, true, {160.0f, 280.0f}},  // both shrink to their minimums
      {700, true, true, {220.0f, std::nullopt}},  // 160 + 280 > 340: the right one hides
      {500, true, false, {}},  // 140 left for the panel, under its minimum
      {500, true, true, {}},
      {700, false, true, {std::nullopt, 315.0f}},
      {600, false, true, {}},  // 240 for a panel of at least 280
      {1000, false, false, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(both(c.viewport, c.has_left, c.has_right), c.expected) << "viewport " << c.viewport;
}

TEST(PanelDragTest, TheWidthFollowsThePointerFromThePressWithinItsBounds) {
  struct Case {
    PanelSide side;
    float from_width;
    float press_x, x;
    float expected;
  };
  // In a 1000-wide window: the left edge sits at the panel's width, the right edge 320 from the
  // window's right side.
  const std::vector<Case> cases{
      {PanelSide::Left, 220, 220, 270, 270},
      {PanelSide::Right, 320, 680, 630, 370},
      {PanelSide::Left, 220, 220, 100, 160},  // past the minimum
      {PanelSide::Right, 320, 680, 900, 280},
      {PanelSide::Left, 220, 220, 600, 450},  // past 45%
      {PanelSide::Right, 320, 680, 100, 450},
  };
  for (const Case& c : cases) {
    PanelDrag drag{std::make_shared<std::optional<float>>(c.press_x), c.from_width, c.side};
    EXPECT_EQ(dragged_width(drag, c.x, 1000), c.expected) << "to " << c.x;
  }
  // Without a press the first move is where the drag starts.
  PanelDrag unseeded{std::make_shared<std::optional<float>>(), 220, PanelSide::Left};
  // This call stores 300 as the press position and leaves the width alone. The next one measures
  // from there: 220 + (340 - 300) = 260.
  EXPECT_EQ(dragged_width(unseeded, 300, 1000), 220);
  EXPECT_EQ(dragged_width(unseeded, 340, 1000), 260);
}

class SlotTest : public ::testing::Test {
 protected:
  const Instant t0 = Instant(milliseconds(10000));
  const milliseconds d{200};
  // An empty view, passed where the panel has no content to give.
  ulvo_gui::AnyView none;
};

TEST_F(SlotTest, AFirstSlotStandsStillWhereItsContentIs) {
  // A new slot begins at rest in the state it is given, so a panel present from the start does not
  // slide in.
  Slot open = new_slot(true, t0), shut = new_slot(false, t0);
  auto open_frame = update_slot(open, true, t0, d, none);
  EXPECT_EQ(open_frame.openness, 1.0f);
  EXPECT_FALSE(open_frame.running);
  auto shut_frame = update_slot(shut, false, t0, d, none);
  EXPECT_EQ(shut_frame.openness, 0.0f);
  EXPECT_FALSE(shut_frame.running);
}

TEST_F(SlotTest, ASlideEasesAcrossItsDurationAndEndsStill) {
  Slot slot = new_slot(false, t0);
  // The first update with a changed target starts the slide at its own time, so nothing has moved
  // yet.
  EXPECT_EQ(update_slot(slot, true, t0, d, none).openness, 0.0f);
  auto half = update_slot(slot, true, t0 + milliseconds(100), d, none);
  EXPECT_NEAR(half.openness, 0.5f, 1e-5);
  EXPECT_TRUE(half.running);
  // A quarter of the way in, the curve is 4t³ = 0.0625. Asking for 50 ms after 100 ms works
  // because openness is computed from the slide's start and not added up frame by frame.
  EXPECT_NEAR(update_slot(slot, true, t0 + milliseconds(50), d, none).openness, 4 * 0.25f * 0.25f * 0.25f, 1e-5);
  auto done = update_slot(slot, true, t0 + milliseconds(200), d, none);
  EXPECT_EQ(done.openness, 1.0f);
  EXPECT_FALSE(done.running);
}

TEST_F(SlotTest, ASlideReversedMidwayTurnsFromTheOpennessItReached) {
  Slot slot = new_slot(false, t0);
  update_slot(slot, true, t0, d, none);
  float reached = update_slot(slot, true, t0 + milliseconds(50), d, none).openness;  // 0.0625
  // Turning at the same instant must not jump: the new slide starts from 0.0625 and not from fully
  // open.
  auto turned = update_slot(slot, false, t0 + milliseconds(50), d, none);
  EXPECT_NEAR(turned.openness, reached, 1e-6);
  EXPECT_TRUE(turned.running);
  EXPECT_NEAR(slot.from, reached, 1e-6);
  EXPECT_EQ(slot.to, 0.0f);
  // The way back takes the whole duration from the turn: 50 + 200 = 250 ms.
  EXPECT_EQ(update_slot(slot, false, t0 + milliseconds(250), d, none).openness, 0.0f);
}

TEST_F(SlotTest, ContentThatGoesIsDrawnUntilThePanelIsShut) {
  ulvo_gui::testing::TestApp test_app;
  ulvo_gui::AnyView content(test_app->new_entity<ulvo_gui::testing::FnView>(ulvo_gui::testing::FnView{}));
  Slot slot = new_slot(true, t0);
  EXPECT_TRUE(update_slot(slot, true, t0, d, content).view);
  // Shutting starts here at 10 ms, so it ends at 210 ms. Until then the slot hands out the view it
  // kept, although the caller now passes an empty one.
  EXPECT_TRUE(update_slot(slot, false, t0 + milliseconds(10), d, none).view);
  EXPECT_TRUE(update_slot(slot, false, t0 + milliseconds(150), d, none).view);
  EXPECT_FALSE(update_slot(slot, false, t0 + milliseconds(210), d, none).view);
  // The slot must let go of the kept view as well, or it would hold on to content that is no
  // longer drawn.
  EXPECT_FALSE(slot.shown);
}

}  // namespace
}  // namespace ulvo_ui::shell::panel
