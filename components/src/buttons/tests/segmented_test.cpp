/*
 * Drives a segmented control through a small owner that, like a real one, passes the value on
 * every build and records the reported keys without acting on them. That separation lets the tests
 * tell a click, which only reports, from a new value, which moves the thumb. Animation is followed
 * by stepping the clock, and the switch between labels and icons by counting painted text runs.
 */
#include "components/src/buttons/segmented.h"

#include <gtest/gtest.h>

#include "components/src/tests/widget_window.h"
#include "libs/ulvo-gui/div.h"
#include "tests/support/log_capture.h"

namespace ulvo_components::buttons::segmented {
namespace {

using testing::painted;
using testing::WidgetWindow;
using ulvo_gui::AnyElement;
using ulvo_gui::App;
using ulvo_gui::div;
using ulvo_gui::ElementId;
using ulvo_gui::px;
using ulvo_gui::Window;
using Lines = std::vector<std::string>;

// The log target whose messages are captured; a change of choice is expected to write one line
// there.
constexpr std::string_view kTarget = "ulvo_components::buttons::segmented";

// The diff pane's layout control, or one with icons, stretched across a box of a given width.
struct Owner {
  // The closure in `w` reads these fields through `this`, so they are declared before it, and an
  // `Owner` must not be copied or moved.
  std::string value = "unified";
  bool icons = false;
  float width = 300;
  Lines changes;
  WidgetWindow w{[this](Window&, App&) {
    SegmentedControl control("tree-layout", value);
    if (icons) {
      control = segmented_option(std::move(control), "unified", "Unified", IconName::Rows2);
      control = segmented_option(std::move(control), "split", "Split", IconName::Columns2);
    } else {
      control = segmented_option(segmented_option(std::move(control), "unified", "Unified"), "split", "Split");
    }
    // Records the key but leaves `value` alone, so a test decides itself when, or whether, the
    // choice is accepted.
    control = segmented_on_change(std::move(control), [this](const std::string& key, Window&, App&) { changes.push_back(key); })
                  .size(ButtonSize::Small);
    // The inner column has a fixed width and stretches the control across it, so `width` sets the
    // room the strip gets.
    return AnyElement(div().flex().p(px(8)).child(div().flex().flex_col().w(px(width)).child(std::move(control))));
  }};

  ulvo_gui::Bounds thumb() { return w.bounds("segment-thumb"); }
  ulvo_gui::Bounds segment(int i) { return w.bounds(ElementId("segment", i)); }
  // Counts painted text, one run for each visible label. Icons do not add to it: two options give
  // 2 with labels and 0 with icons only.
  std::size_t texts() { return painted<ulvo_gui::GlyphsPrimitive>(w.window()).size(); }
  // Advances 30 frames of 16 ms, 480 ms in all, in steps as small as real frames so the spring is
  // simulated and not skipped over.
  void settle() {
    for (int i = 0; i < 30; ++i) w.harness.advance_ms(16);
  }
};

TEST(SegmentedControl, AClickOnAnotherSegmentReportsItAndTheThumbWaitsForTheOwner) {
  Owner o;
  ulvo_gui::Bounds on_unified = o.thumb();
  EXPECT_EQ(on_unified.origin.x, o.segment(0).origin.x);
  EXPECT_EQ(on_unified.size.width, o.segment(0).size.width);
  ulvo_test::LogCapture log;
  // This segment is already the chosen one, so the click must report nothing.
  o.w.input.click(ElementId("segment", 0));
  EXPECT_TRUE(o.changes.empty());
  o.w.input.click(ElementId("segment", 1));
  EXPECT_EQ(o.changes, Lines{"split"});
  EXPECT_EQ(log.messages(kTarget), Lines{"segmented control: split"});
  o.settle();
  // Even after time enough for a full animation the thumb has not moved, since the owner still
  // passes `unified`.
  EXPECT_EQ(o.thumb(), on_unified);
  o.value = "split";
  o.w.redraw();
  o.settle();
  EXPECT_EQ(o.thumb().origin.x, o.segment(1).origin.x);
  const auto* split = o.w.accessible_named("Split");
  ASSERT_NE(split, nullptr);
  EXPECT_EQ(split->properties.checked, std::optional<bool>(true));
}

TEST(SegmentedControl, TheThumbSpringsPastItsTargetAndSettlesOnIt) {
  Owner o;
  float from = o.thumb().origin.x;
  o.value = "split";
  o.w.redraw();
  float to = o.segment(1).origin.x;
  float farthest = from;
  for (int ms = 0; ms < 320; ms += 8) {
    // Samples every 8 ms for 320 ms and keeps the largest position, because the peak lasts only
    // briefly and an end position would miss it.
    o.w.harness.advance_ms(8);
    farthest = std::max(farthest, o.thumb().origin.x);
  }
  // The overshoot is relative to the distance travelled: on a path of 100 pixels, a peak 2.8
  // pixels past the target gives 0.028. The tolerance accepts 2.2 to 3.4 pixels.
  float overshoot = (farthest - to) / (to - from);
  EXPECT_NEAR(overshoot, 0.028f, 0.006f);
  o.settle();
  EXPECT_EQ(o.thumb().origin.x, to);
}

TEST(SegmentedControl, UnderReducedMotionTheThumbJumps) {
  Owner o;
  o.w.set_theme([](theme::Theme& t) { t.reduced_motion = true; });
  o.value = "split";
  o.w.redraw();
  // One frame is enough here; a spring would still be on its way after 16 ms.
  o.w.harness.advance_ms(16);
  EXPECT_EQ(o.thumb().origin.x, o.segment(1).origin.x);
}

TEST(SegmentedControl, IconsTakeTheLabelsPlaceOnlyWhenTheStripIsTooNarrow) {
  Owner o;
  o.icons = true;
  o.w.redraw();
  EXPECT_EQ(o.texts(), 2u);
  o.width = 60;
  o.w.redraw();
  EXPECT_EQ(o.texts(), 0u);
  o.w.save("segmented-icons-only");
  // Widening brings the labels back, so the choice follows the current width and is not remembered
  // from the narrow frame.
  o.width = 300;
  o.w.redraw();
  EXPECT_EQ(o.texts(), 2u);
  // Without icons the labels stay, however narrow; the strip scrolls instead.
  o.icons = false;
  o.width = 40;
  o.w.redraw();
  EXPECT_EQ(o.texts(), 2u);
}

// A strip as wide as its labels (a settings row's control) keeps them whichever segment is
// chosen, frame after frame: its width never talks it into icons.
TEST(SegmentedControl, AStripAsWideAsItsLabelsKeepsThemWhicheverIsChosen) {
  for (const char* value : {"light", "dark", "system"}) {
    SCOPED_TRACE(value);
    std::string chosen = value;
    WidgetWindow w([&](Window&, App&) {
      SegmentedControl control("appearance", chosen);
      control = segmented_option(std::move(control), "light", "Light", IconName::Sun);
      control = segmented_option(std::move(control), "dark", "Dark", IconName::Moon);
      control = segmented_option(std::move(control), "system", "System", IconName::Monitor);
      return AnyElement(div().flex().p(px(8)).child(div().flex_none().child(std::move(control))));
    }, {600, 80});
    // Repeats the frame because a strip sized by its own content could settle on labels in one
    // frame and flip to icons in the next.
    for (int frame = 0; frame < 4; ++frame) {
      w.redraw();
      EXPECT_EQ(painted<ulvo_gui::GlyphsPrimitive>(w.window()).size(), 3u) << "frame " << frame;
    }
    // Chosen again from another segment, as a click there does.
    chosen = "light";
    for (int frame = 0; frame < 4; ++frame) w.redraw();
    EXPECT_EQ(painted<ulvo_gui::GlyphsPrimitive>(w.window()).size(), 3u);
  }
}

TEST(SegmentedControl, AnUnknownValueMarksNothingAndEveryClickReports) {
  Owner o;
  o.value = "stacked";
  o.w.redraw();
  // No segment matches, so the thumb is not laid out at all, instead of resting on the first one.
  EXPECT_FALSE(o.w.harness.bounds("segment-thumb"));
  o.w.input.click(ElementId("segment", 0));
  EXPECT_EQ(o.changes, Lines{"unified"});
}

TEST(SegmentedControl, Renders) {
  Owner o;
  o.icons = true;
  o.value = "split";
  o.w.redraw();
  // Lets the thumb come to rest on the second segment, so the saved picture does not depend on a
  // moment in the animation.
  o.settle();
  o.w.save("segmented-light");
  theme::set_theme_mode_now(theme::ThemeMode::Dark, o.w.app());
  o.w.redraw();
  o.w.save("segmented-dark");
}

}  // namespace
}  // namespace ulvo_components::buttons::segmented
