/*
 * Each test draws spinners in a test window and checks what was painted, either as path primitives
 * read back from the scene or as rendered images. Time moves on through the harness's
 * `advance_ms`, so a phase can be computed from the milliseconds passed. One test calls
 * `stroke_arc` directly, to check how a refused arc is reported. The last one saves a picture
 * instead of asserting anything.
 */
#include "components/src/motion/spinner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "components/src/tests/widget_window.h"
#include "libs/ulvo-gui/div.h"
#include "tests/support/log_capture.h"

namespace ulvo_components::motion::spinner {
namespace {

using testing::WidgetWindow;
using ulvo_gui::AnyElement;
using ulvo_gui::App;
using ulvo_gui::div;
using ulvo_gui::Point;
using ulvo_gui::px;
using ulvo_gui::Window;

std::vector<ulvo_gui::PathPrimitive> paths(Window& window) { return testing::painted<ulvo_gui::PathPrimitive>(window); }

// The angle of `point` about `center`, 0 pointing right, clockwise on screen.
float angle_of(Point point, Point center) { return std::atan2(point.y - center.y, point.x - center.x); }

TEST(Spinner, SizedByIndexAndTextScaleAndCentred) {
  WidgetWindow w([](Window&, App&) { return AnyElement(div().p(px(10)).child(Spinner("spin").size(5))); },
                 {200, 100}, [](App& app) {
                   app.update_global<theme::Theme>([](theme::Theme& theme, App&) { theme.text_scale = 1.25f; });
                 });
  auto box = w.bounds("spin");
  // 2.5 rem is 2 rem times the text scale of 1.25; at 16 px to the rem that gives 40 px.
  EXPECT_EQ(box.size, (ulvo_gui::Size{40, 40}));  // 2.5 rem
  auto drawn = paths(w.window());
  // An ASSERT, because `drawn[0]` below would read out of bounds if nothing was painted.
  ASSERT_EQ(drawn.size(), 2u);  // the track, then the arc
  // The track circle is centred in the square: its first point lies r to the right of the centre.
  Point first = drawn[0].path.contours[0][0];
  EXPECT_NEAR(first.y, box.center().y, 0.01);
  EXPECT_NEAR(first.x - box.center().x, 20 - 5, 0.01);  // s/2 − s/8
}

TEST(Spinner, RingArcStartsAtTheTopAndWidensWithThePhase) {
  WidgetWindow w([](Window&, App&) { return AnyElement(Spinner("spin").size(4)); }, {100, 100});
  // Reads the scene afresh on each call, so it shows the frame after the latest `advance_ms`. The
  // arc is the last path, painted over the track, and its points are returned as a copy.
  auto arc_at = [&] {
    auto drawn = paths(w.window());
    EXPECT_EQ(drawn.size(), 2u);
    return drawn.back().path.contours[0];
  };
  Point c = w.bounds("spin").center();
  constexpr float pi = std::numbers::pi_v<float>;
  auto arc = arc_at();
  EXPECT_NEAR(angle_of(arc.front(), c), -pi / 2, 1e-3);       // t = 0: at the top
  // 20 % of the full turn 2π is 0.4π, added to the start at −π/2.
  EXPECT_NEAR(angle_of(arc.back(), c), -pi / 2 + 0.4f * pi, 1e-3);  // spanning 20 %
  // 32 × 0.2 = 6.4 rounds up to 7 segments, which have 8 points.
  EXPECT_EQ(arc.size(), 8u);                                     // ceil(32 × 0.2) segments
  w.harness.advance_ms(448);  // t = 0.498: spanning very nearly half the circle
  arc = arc_at();
  float t = 448.0f / 900;
  // A full turn takes 900 ms, so the start is at 2π × 0.498 − π/2 ≈ 1.557. That is below π, where
  // `atan2` would wrap.
  EXPECT_NEAR(angle_of(arc.front(), c), 2 * pi * t - pi / 2, 1e-3);
  // 16 segments, as just under half of 32 rounds up to 16. The arc's end lies past π, so `atan2`
  // gives it as about −1.58; the check below therefore takes the absolute difference.
  EXPECT_EQ(arc.size(), 17u);
  // Its ends face each other across the centre.
  EXPECT_NEAR(std::abs(angle_of(arc.back(), c) - angle_of(arc.front(), c)), pi, 0.01);
}

TEST(Spinner, UnderReducedMotionEveryStyleIsAStillFrame) {
  // Captured by reference in the builder, so assigning it and redrawing switches the style within
  // one window.
  SpinnerStyle style = SpinnerStyle::Ring;
  WidgetWindow w([&](Window&, App&) { return AnyElement(Spinner("spin").size(4).style(style)); }, {100, 100},
                 [](App& app) {
                   app.update_global<theme::Theme>([](theme::Theme& theme, App&) { theme.reduced_motion = true; });
                 });
  for (SpinnerStyle s : {SpinnerStyle::Ring, SpinnerStyle::Dots, SpinnerStyle::Bars, SpinnerStyle::Pulse,
                         SpinnerStyle::Orbit, SpinnerStyle::Bounce}) {
    style = s;
    w.redraw();
    QImage before = w.harness.render();
    w.harness.advance_ms(700);
    // A clean window after 700 ms means that no animation asked for another frame; the image
    // comparison then allows no difference at all.
    EXPECT_FALSE(w.window().dirty()) << static_cast<int>(s);
    EXPECT_EQ(ulvo_gui::testing::image_difference(before, w.harness.render(), 0), 0.0) << static_cast<int>(s);
  }
  // The still ring stands at phase 0.3.
  style = SpinnerStyle::Ring;
  // The loop ended on another style, so the ring has to be drawn again before its arc is read.
  w.redraw();
  auto arc = paths(w.window()).back().path.contours[0];
  EXPECT_NEAR(angle_of(arc.front(), w.bounds("spin").center()), 2 * std::numbers::pi_v<float> * 0.3f -
                                                                     std::numbers::pi_v<float> / 2, 1e-3);
}

TEST(Spinner, AnArcThePathBuilderRefusesIsLoggedAndSkipped) {
  WidgetWindow w([](Window&, App&) { return AnyElement(div()); });
  ulvo_test::LogCapture log;
  std::size_t before = w.window().scene().primitives.size();
  stroke_arc(w.window(), ulvo_gui::Hsla{}, {10, 10}, 5, 0, 1, 0);  // a stroke must be wider than 0
  EXPECT_EQ(w.window().scene().primitives.size(), before);
  auto lines = log.messages("ulvo_components::motion::spinner");
  ASSERT_EQ(lines.size(), 1u);
  // Compares the prefix alone, because the reason for the failure follows it.
  EXPECT_TRUE(lines[0].starts_with("spinner: an arc failed to build: ")) << lines[0];
}

TEST(Spinner, PictureOfEveryStyle) {
  WidgetWindow w(
      [](Window&, App&) {
        auto row = div().flex().flex_row().gap(px(16)).p(px(16)).items_center().size_full().bg(ulvo_gui::Hsla{0, 0, 1, 1});
        // Relies on the styles having the values 0 to 5. The index is part of the id, which keeps
        // the six spinners distinct.
        for (int s = 0; s < 6; ++s)
          row = std::move(row).child(Spinner(ulvo_gui::ElementId("spinner", s)).size(5).style(static_cast<SpinnerStyle>(s)));
        return AnyElement(std::move(row));
      },
      {300, 64});
  w.harness.advance_ms(304);
  w.save("spinners");
}

}  // namespace
}  // namespace ulvo_components::motion::spinner
