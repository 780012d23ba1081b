/*
 * Checks the easing curves at five points and the duration helper with reduced motion first off,
 * then on.
 */
#include "components/src/motion/timing.h"

#include <gtest/gtest.h>

#include "components/src/tests/widget_window.h"

namespace ulvo_components::motion {
namespace {

TEST(MotionTiming, CurvesAtTheirKeyPoints) {
  struct Case {
    float t, out, in_out;
  };
  // At t = 0.25 the first curve gives 1 − 0.75³ = 0.578125 and the second 4 × 0.25³ = 0.0625.
  for (Case c : {Case{0, 0, 0}, Case{0.25f, 0.578125f, 0.0625f}, Case{0.5f, 0.875f, 0.5f}, Case{0.75f, 0.984375f, 0.9375f},
                 Case{1, 1, 1}}) {
    EXPECT_FLOAT_EQ(ease_out_cubic(c.t), c.out) << c.t;
    EXPECT_FLOAT_EQ(ease_in_out_cubic(c.t), c.in_out) << c.t;
  }
}

TEST(MotionTiming, ReducedMotionMakesEveryDurationOneMillisecond) {
  testing::WidgetWindow w([](ulvo_gui::Window&, ulvo_gui::App&) { return ulvo_gui::AnyElement(ulvo_gui::div()); });
  using std::chrono::milliseconds;
  EXPECT_EQ(motion_duration(milliseconds(200), w.app()), milliseconds(200));
  w.set_theme([](theme::Theme& theme) { theme.reduced_motion = true; });
  EXPECT_EQ(motion_duration(milliseconds(200), w.app()), milliseconds(1));
  // A zero duration becomes 1 ms too: the value is replaced, not capped.
  EXPECT_EQ(motion_duration(milliseconds(0), w.app()), milliseconds(1));
}

}  // namespace
}  // namespace ulvo_components::motion
