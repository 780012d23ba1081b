#include "components/src/motion/progress.h"

#include <gtest/gtest.h>

#include "components/src/motion/timing.h"
#include "components/src/tests/widget_window.h"
#include "libs/ulvo-gui/div.h"

namespace ulvo_components::motion::progress {
namespace {

using testing::WidgetWindow;
using ulvo_gui::AnyElement;
using ulvo_gui::App;
using ulvo_gui::div;
using ulvo_gui::ElementId;
using ulvo_gui::px;
using ulvo_gui::Window;

// A 300 px wide bar in a padded column.
struct BarWindow {
  std::optional<float> value = 0.6f;
  std::size_t segments = 1;
  WidgetWindow w{[this](Window&, App&) {
    return AnyElement(div().flex().flex_col().p(px(20)).w(px(340)).child(ProgressBar("bar", value).segments(segments)));
  }};

  // How much of segment `i` is filled, from the bounds of the last frame.
  float filled(std::int64_t i) {
    return w.bounds(ElementId("fill", i)).size.width / w.bounds(ElementId("segment", i)).size.width;
  }
  void set(std::optional<float> to) {
    value = to;
    w.redraw();
  }
};

TEST(ProgressBar, FirstRenderShowsItsValueAtOnceAndAChangeGlidesFromThePreviousTarget) {
  BarWindow bar;
  EXPECT_NEAR(bar.filled(0), 0.6, 0.005);
  bar.set(0.8f);
  EXPECT_NEAR(bar.filled(0), 0.6, 0.005);  // the glide starts where the last target was
  bar.w.harness.advance_ms(96);              // six frames: eased 1 − (1 − 0.48)³
  EXPECT_NEAR(bar.filled(0), 0.6 + 0.2 * ease_out_cubic(0.48f), 0.005);
  // Retargeted mid-way: from 0.8, the previous target, not from the value on screen.
  bar.set(0.3f);
  EXPECT_NEAR(bar.filled(0), 0.8, 0.005);
  bar.w.harness.advance_ms(250);
  EXPECT_NEAR(bar.filled(0), 0.3, 0.005);
  EXPECT_FALSE(bar.w.window().dirty());  // a finished glide asks for no more frames
}

TEST(ProgressBar, SegmentsFillOneAfterAnother) {
  BarWindow bar;
  bar.segments = 4;
  bar.w.redraw();
  EXPECT_FLOAT_EQ(bar.filled(0), 1);
  EXPECT_FLOAT_EQ(bar.filled(1), 1);
  EXPECT_NEAR(bar.filled(2), 0.4, 0.02);
  EXPECT_FLOAT_EQ(bar.filled(3), 0);
  // The four share the width, 0.25 rem apart.
  EXPECT_NEAR(bar.w.bounds(ElementId("segment", 1)).left() - bar.w.bounds(ElementId("segment", 0)).right(), 4, 0.5);
  EXPECT_FLOAT_EQ(segment_fill(0.6f, 4, 2), 0.4f);
}

TEST(ProgressBar, IndeterminateSweepsAcrossAndStandsStillUnderReducedMotion) {
  BarWindow bar;
  bar.set(std::nullopt);
  auto left_of_segment = [&] {
    auto track = bar.w.bounds("bar");
    return (bar.w.bounds("sweep-segment").left() - track.left()) / track.size.width;
  };
  EXPECT_NEAR(left_of_segment(), -0.3, 0.01);  // enters from beyond the left edge
  bar.w.harness.advance_ms(640);                 // half a cycle: eased 0.5
  EXPECT_NEAR(left_of_segment(), 0.35, 0.01);
  bar.w.set_theme([](theme::Theme& theme) { theme.reduced_motion = true; });
  EXPECT_NEAR(left_of_segment(), 0.35, 0.01);
  bar.w.harness.advance_ms(300);
  EXPECT_NEAR(left_of_segment(), 0.35, 0.01);
  EXPECT_FALSE(bar.w.window().dirty());
}

TEST(ProgressBar, PictureOfBars) {
  WidgetWindow w(
      [](Window&, App&) {
        return AnyElement(div().flex().flex_col().gap(px(16)).p(px(20)).size_full().bg(ulvo_gui::Hsla{0, 0, 1, 1})
                              .child(ProgressBar("one", 0.6f))
                              .child(ProgressBar("four", 0.6f).segments(4))
                              .child(ProgressBar("buffered", 0.3f).secondary(0.7f))
                              .child(ProgressBar("sweep", std::nullopt)));
      },
      {340, 120});
  w.save("progress-bars");
}

TEST(ProgressBarDeathTest, AValueOutsideTheUnitRangeStops) {
  EXPECT_DEATH(ProgressBar("bar", 1.5f), "progress 1.5 is not 0..=1");
}

}  // namespace
}  // namespace ulvo_components::motion::progress
