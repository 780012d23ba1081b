/*
 * Drives the slide state through real frames of a small strip and checks the marks each render
 * received. A render asks for its mark before its items are laid out, so measurements reach the
 * mark one frame later; the tests therefore look at single frames as well as at the settled last
 * one. The window's callback holds the strip by reference, so a changed field takes effect at the
 * next draw. The spring curve is tested by itself, without a window.
 */
#include "components/src/motion/slide.h"

#include <gtest/gtest.h>

#include "components/src/tests/widget_window.h"
#include "libs/ulvo-gui/div.h"
#include "tests/support/log_capture.h"

namespace ulvo_components::motion::slide {
namespace {

using testing::WidgetWindow;
using ulvo_gui::AnyElement;
using ulvo_gui::App;
using ulvo_gui::div;
using ulvo_gui::ElementId;
using ulvo_gui::px;
using ulvo_gui::Window;

// A row of fixed-width items after a spacer, each measured into the strip's Slide; every
// render's mark is kept so that a test can look at single frames.
struct Strip {
  std::vector<std::string> keys{"a", "b", "c"};
  std::string selected = "a";
  float lead = 10;  // the spacer before the row moves every item
  bool grow = false;  // items share the row's width, so that a window resize moves them
  std::vector<SlideMark> marks;

  AnyElement build(Window& window, App& app) {
    // Must come before the measuring canvases run: it sizes the span list, and a measure whose
    // index is past the end is dropped.
    SlideMark mark = slide_element("strip", keys, selected, window, app);
    marks.push_back(mark);
    auto row = div().id("row").relative().flex().flex_grow(grow ? 1 : 0).child(slide_origin(mark.slide, 0));
    for (std::size_t i = 0; i < keys.size(); ++i) {
      auto item = div().relative().h(px(20)).child(slide_measure(mark.slide, i, false));
      // Fixed widths are 40, 50 and 60 px for the first three items, so their spans start at 0, 40
      // and 90. The width belongs to the index, not to the key.
      item = grow ? std::move(item).flex_1() : std::move(item).w(px(40.0f + 10.0f * static_cast<float>(i)));
      row = std::move(row).child(std::move(item));
    }
    return AnyElement(div().flex().w_full().child(div().w(px(lead))).child(std::move(row)));
  }
};

TEST(Slide, FirstFrameShowsNothingThenTheMarkerStandsStill) {
  Strip strip;
  WidgetWindow w([&](Window& window, App& app) { return strip.build(window, app); });
  // The first frame's measurements notify the window, which must lead to at least one more frame.
  ASSERT_GE(strip.marks.size(), 2u);
  EXPECT_FALSE(strip.marks[0].shown);
  const SlideMark& last = strip.marks.back();
  EXPECT_TRUE(last.shown);
  // The position is 0 despite the 10 px spacer, because spans are relative to the strip.
  EXPECT_EQ(last.start, (Span{0, 40}));
  // No item was marked before, so there is no prior span and the start falls back to the end.
  EXPECT_EQ(last.end, last.start);
  // The first marking counts as a change too, so the generation starts at 1.
  EXPECT_EQ(last.generation, 1u);
  // Nothing changed: no more frames.
  std::size_t frames = strip.marks.size();
  // Measures that find an unchanged span return without notifying; otherwise the strip would keep
  // redrawing itself.
  w.harness.run_until_idle();
  EXPECT_EQ(strip.marks.size(), frames);
}

TEST(Slide, ASelectionChangeGlidesFromTheOldItemAndTheSameOneChangesNothing) {
  Strip strip;
  WidgetWindow w([&](Window& window, App& app) { return strip.build(window, app); });
  strip.selected = "c";
  w.redraw();
  SlideMark mark = strip.marks.back();
  EXPECT_TRUE(mark.shown);
  EXPECT_EQ(mark.generation, 2u);
  // The old item's stored span becomes the start. Both items were already measured, so the marker
  // needs no hidden frame in between.
  EXPECT_EQ(mark.start, (Span{0, 40}));
  EXPECT_EQ(mark.end, (Span{90, 60}));
  // Half-way: 0 + 0.5 × 90 = 45 for the position and 40 + 0.5 × 20 = 50 for the length.
  EXPECT_EQ(slide_between(mark.start, mark.end, 0.5f), (Span{45, 50}));
  w.redraw();
  EXPECT_EQ(strip.marks.back().generation, 2u);
}

TEST(Slide, AnAddedItemHidesTheMarkerForOneFrame) {
  Strip strip;
  strip.selected = "b";
  WidgetWindow w([&](Window& window, App& app) { return strip.build(window, app); });
  // Also the index of the first frame drawn after the keys change.
  std::size_t before = strip.marks.size();
  strip.keys = {"z", "a", "b", "c"};
  w.redraw();
  ASSERT_GE(strip.marks.size(), before + 2);
  // A different item count clears all spans, so nothing can be shown until this frame's items are
  // measured.
  EXPECT_FALSE(strip.marks[before].shown);
  EXPECT_TRUE(strip.marks.back().shown);
  // "b" is now at index 2, after items of 40 and 50 px, and takes that index's width of 60.
  EXPECT_EQ(strip.marks.back().end, (Span{90, 60}));
  // The marked key is still "b", so its new index does not count as a change.
  EXPECT_EQ(strip.marks.back().generation, 1u);
}

TEST(Slide, MovedItemsAreMeasuredAgainWithoutANewGlide) {
  Strip strip;
  strip.selected = "b";
  WidgetWindow w([&](Window& window, App& app) { return strip.build(window, app); });
  // Items that move with their strip keep their spans (they are relative to the strip).
  strip.lead = 30;
  w.redraw();
  EXPECT_EQ(strip.marks.back().end, (Span{40, 50}));
  // Items that share the window's width move with a resize: measured again, no new glide.
  strip.grow = true;
  strip.lead = 10;
  w.redraw();
  // The row has 400 − 10 = 390 px, 130 for each item, and "b" is the second. At a window width of
  // 280 the same sum gives 270 / 3 = 90.
  EXPECT_EQ(strip.marks.back().end, (Span{130, 130}));
  w.harness.window().resized({280, 300}, 1);
  w.harness.run_until_idle();
  EXPECT_EQ(strip.marks.back().end, (Span{90, 90}));
  EXPECT_EQ(strip.marks.back().generation, 1u);
  // "b" has been marked since the first render, so there is no prior span and the marker follows
  // the new measure directly.
  EXPECT_EQ(strip.marks.back().start, strip.marks.back().end);
}

TEST(Slide, AnUnknownSelectionLogsAndHidesTheMarker) {
  // Set up before the window so that the messages of the first render are captured.
  ulvo_test::LogCapture log;
  Strip strip;
  strip.selected = "q";
  WidgetWindow w([&](Window& window, App& app) { return strip.build(window, app); });
  EXPECT_FALSE(strip.marks.back().shown);
  auto lines = log.messages("ulvo_components::motion::slide");
  ASSERT_FALSE(lines.empty());
  // Each render with the unknown key logs again, so only the first line is compared.
  EXPECT_EQ(lines[0], "slide strip: no item q among [\"a\", \"b\", \"c\"]; nothing marked");
}

TEST(Slide, AnEmptyStripMarksNothingAndSaysNothing) {
  ulvo_test::LogCapture log;
  Strip strip;
  strip.keys.clear();
  // Neither string can be found in an empty list; the check on the keys, not on the selection, is
  // what keeps the log silent. Each pass opens its own window and so starts with new state.
  for (const char* selected : {"", "a"}) {
    strip.selected = selected;
    WidgetWindow w([&](Window& window, App& app) { return strip.build(window, app); });
    EXPECT_FALSE(strip.marks.back().shown) << selected;
  }
  EXPECT_TRUE(log.messages("ulvo_components::motion::slide").empty());
}

TEST(Slide, TheSpringOvershootsAndSettlesOnTarget) {
  EXPECT_EQ(slide_spring(0), 0);
  float peak = 0, peak_at = 0;
  // Samples the curve in steps of 0.001, finer than the tolerance of 0.01 on the peak's position.
  for (int i = 0; i < 1000; ++i) {
    float t = static_cast<float>(i) / 1000;
    if (slide_spring(t) > peak) {
      peak = slide_spring(t);
      peak_at = t;
    }
  }
  EXPECT_NEAR(peak, 1.028f, 0.002f);
  EXPECT_NEAR(peak_at, 0.52f, 0.01f);
  // Exact because of the cut-off at t = 1; the damped formula itself would still be at about
  // 0.9992 there.
  EXPECT_EQ(slide_spring(1), 1);
  EXPECT_EQ(slide_spring(1.5f), 1);
}

}  // namespace
}  // namespace ulvo_components::motion::slide
