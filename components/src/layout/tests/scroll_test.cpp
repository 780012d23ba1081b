/*
 * Checks the scroll arithmetic on plain numbers, then drives `reveal` with simulated keystrokes on
 * a strip of focusable stops. The five stops take 300 px in a 100 px view, so showing the last one
 * fully needs an offset of -200; offsets are negative as the content moves left. The captured log
 * lines show how often a focus change scrolled.
 */
#include "components/src/layout/scroll.h"

#include <gtest/gtest.h>

#include "components/src/primitives/focus.h"
#include "components/src/tests/widget_window.h"
#include "libs/ulvo-gui/div.h"
#include "tests/support/log_capture.h"

namespace ulvo_components::layout::scroll {
namespace {

using primitives::focus::FocusScope;
using testing::WidgetWindow;
using ulvo_gui::AnyElement;
using ulvo_gui::App;
using ulvo_gui::div;
using ulvo_gui::ElementId;
using ulvo_gui::FocusHandle;
using ulvo_gui::px;
using ulvo_gui::Window;
using Lines = std::vector<std::string>;

constexpr std::string_view kTarget = "ulvo_components::layout::scroll";

TEST(RevealMove, AlignsTheNearerEdgeOrTheStartOfAnItemLongerThanTheView) {
  struct Case {
    float start, length, move;
  };
  // The view covers [100, 200).
  for (Case c : {Case{120, 30, 0}, Case{100, 100, 0}, Case{60, 30, 40}, Case{180, 50, -30}, Case{150, 300, -50},
                 Case{40, 300, 60}})
    EXPECT_EQ(reveal_move(100, 100, c.start, c.length), c.move) << c.start << " " << c.length;
}

// A 100 px wide strip scrolling sideways over five 60 px stops.
struct Strip {
  FocusHandle root;
  std::vector<FocusHandle> stops = std::vector<FocusHandle>(5);
  ulvo_gui::ScrollHandle scroll;
  // Declared last because members are initialised in order and destroyed in reverse: the callback
  // reaches the handles through `this`, so they must exist before the window and outlive it. For
  // the same reason a `Strip` must stay where it was built.
  WidgetWindow w{[this](Window& window, App& app) {
    auto row = div().id("strip").flex().w(px(100)).overflow_x_scroll().track_scroll(scroll);
    for (std::size_t i = 0; i < stops.size(); ++i) {
      stops[i].tab_stop(true);
      row = std::move(row).child(div().id(ElementId("stop", static_cast<std::int64_t>(i))).relative().flex_none()
                                     .w(px(60)).h(px(20)).track_focus(stops[i])
                                     .child(reveal(ElementId("reveal", static_cast<std::int64_t>(i)), scroll, stops[i],
                                                   true, window, app)));
    }
    return AnyElement(FocusScope(root).root().size_full().child(std::move(row)));
  }};
};

TEST(Reveal, TabbingPastEitherEdgeScrollsThatEdgeIntoViewOnce) {
  Strip s;
  s.stops[0].focus(s.w.window());
  s.w.harness.run_until_idle();
  ulvo_test::LogCapture log;
  s.w.input.keystrokes("tab");  // stop 1 lies at 60..120: its right edge meets the view's
  EXPECT_EQ(s.scroll.offset().x, -20);
  EXPECT_EQ(log.messages(kTarget), Lines{"scroll: a focused stop came into view"});
  s.w.input.keystrokes("tab tab");
  // Stop 2 ends at 180 and needs 100 - 180 = -80; stop 3 ends at 240 and needs 100 - 240 = -140.
  EXPECT_EQ(s.scroll.offset().x, -140);
  // Back onto stop 1, now left of the view: its left edge meets the view's.
  s.w.input.keystrokes("shift-tab shift-tab");
  // Stop 2, starting at 120, brings the offset to -120 first; stop 1, starting at 60, then brings
  // it to -60.
  EXPECT_EQ(s.scroll.offset().x, -60);
  // One scroll for the first tab and two for each later pair of keystrokes.
  EXPECT_EQ(log.messages(kTarget).size(), 5u);
}

TEST(Reveal, AVisibleStopAndAStopScrolledAwayWhileFocusedStayPut) {
  Strip s;
  s.stops[0].focus(s.w.window());
  ulvo_test::LogCapture log;
  s.w.harness.run_until_idle();
  EXPECT_EQ(s.scroll.offset().x, 0);
  EXPECT_TRUE(log.messages(kTarget).empty());
  // The user scrolls away from the focused stop: nothing pulls it back.
  s.scroll.set_offset({-200, 0});
  s.w.window().refresh();
  s.w.harness.run_until_idle();
  EXPECT_EQ(s.scroll.offset().x, -200);
  // Leaving and coming back scrolls again.
  s.w.input.keystrokes("tab shift-tab");
  // Tab brings stop 1 into view at -60, then shift-tab moves the content the last 60 px for stop
  // 0.
  EXPECT_EQ(s.scroll.offset().x, 0);
}

}  // namespace
}  // namespace ulvo_components::layout::scroll
