/*
 * Checks the chevron's turn by stepping a test clock and reading the rotation of the painted svg,
 * then the drag ghost with and without an icon. Timings are picked to land inside or past the 120
 * ms turn.
 */
#include "components/src/primitives/disclosure.h"

#include <gtest/gtest.h>

#include <numbers>

#include "components/src/primitives/ghost.h"
#include "components/src/tests/widget_window.h"
#include "libs/ulvo-gui/div.h"
#include "libs/ulvo-gui/view.h"

namespace ulvo_components::primitives::disclosure {
namespace {

using testing::painted;
using testing::WidgetWindow;
using ulvo_gui::AnyElement;
using ulvo_gui::App;
using ulvo_gui::div;
using ulvo_gui::SvgPrimitive;
using ulvo_gui::Window;

// A quarter turn clockwise, which takes the right-pointing chevron to pointing down.
constexpr float kDown = std::numbers::pi_v<float> / 2;

struct Row {
  bool open = true;
  WidgetWindow w{[this](Window&, App&) { return AnyElement(div().p(ulvo_gui::px(8)).child(Disclosure("fold", open))); }};

  // A failed EXPECT does not stop the function, so the empty list is guarded before indexing. The
  // -1 returned then lies outside the 0 to `kDown` range of a real turn.
  float rotation() {
    auto icons = painted<SvgPrimitive>(w.window());
    EXPECT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons.empty() ? "" : icons[0].path, "icons/chevron-right.svg");
    return icons.empty() ? -1 : icons[0].rotation;
  }
  void toggle() {
    open = !open;
    w.redraw();
  }
};

TEST(Disclosure, ShownOpenItPointsDownAtOnceAndClosingTurnsItBackOver120Ms) {
  Row row;
  EXPECT_FLOAT_EQ(row.rotation(), kDown);
  row.toggle();
  row.w.harness.advance_ms(48);
  float midway = row.rotation();
  EXPECT_GT(midway, 0.0f);
  EXPECT_LT(midway, kDown);
  // 48 + 80 = 128 ms, just past the 120 ms turn.
  row.w.harness.advance_ms(80);
  EXPECT_FLOAT_EQ(row.rotation(), 0);
}

TEST(Disclosure, ASecondChangeTurnsFromTheStartOfItsOwnDirection) {
  Row row;
  row.toggle();
  row.w.harness.advance_ms(32);
  row.toggle();  // open again while still closing: the new turn starts from pointing right
  // Near 0 and not near the angle reached after 32 ms of closing, because the opening turn
  // restarts from its own beginning.
  EXPECT_LT(row.rotation(), 0.2f);
  row.w.harness.advance_ms(160);
  EXPECT_FLOAT_EQ(row.rotation(), kDown);
}

TEST(Disclosure, UnderReducedMotionTheTurnEndsOnTheNextFrame) {
  Row row;
  row.w.set_theme([](theme::Theme& t) { t.reduced_motion = true; });
  row.toggle();
  // One 16 ms step is enough here, where the full turn would need 120 ms.
  row.w.harness.advance_ms(16);
  EXPECT_FLOAT_EQ(row.rotation(), 0);
}

TEST(DragGhost, WithoutAnIconOnlyTheLabelShowsOnTheRaisedCard) {
  // Declared before the window, whose callback captures it by reference and copies it into a new
  // entity on each build. That is why changing `shown.icon` later shows up after a redraw.
  ghost::DragGhost shown{"main.cpp", icon::IconName::None};
  WidgetWindow w([&](Window&, App& app) {
    return AnyElement(div().p(ulvo_gui::px(24)).child(ulvo_gui::view(app.new_entity<ghost::DragGhost>(shown))));
  });
  EXPECT_TRUE(painted<SvgPrimitive>(w.window()).empty());
  // The card keeps its padding and border around the label alone.
  ulvo_gui::Bounds card = w.bounds("drag-ghost");
  // 8 is the 0.25 rem padding above and below at 16 px per rem, 2 is the two 1 px borders, and the
  // text line is 12 × 1.3 = 15.6, rounded to 16: 26 in all.
  EXPECT_EQ(card.size.height, 8 + 2 + std::round(12 * 1.3f));
  w.save("drag-ghost-label");
  shown.icon = icon::IconName::FileCode;
  w.redraw();
  EXPECT_EQ(painted<SvgPrimitive>(w.window()).size(), 1u);
  w.save("drag-ghost-icon");
}

}  // namespace
}  // namespace ulvo_components::primitives::disclosure
