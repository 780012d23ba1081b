/*
 * Checks how the pointer's path decides which row is highlighted and when a submenu opens. The
 * first test covers the triangle geometry alone; the others drive a real menu through the fixture,
 * moving the pointer and advancing the harness clock by hand, then read the levels and highlights
 * from the shared Open. The 150 ms opening delay and the 300 ms wait on the aim are probed one
 * millisecond short and then exactly.
 */
#include "components/src/menus/aim.h"

#include <gtest/gtest.h>

#include "components/src/menus/tests/menu_fixture.h"
#include "tests/support/log_capture.h"

namespace ulvo_components::menus::aim {
namespace {

using tests::MenuFixture;
using ulvo_gui::Point;

TEST(InTriangle, EdgesCountAsInside) {
  Point a{0, 0}, b{10, -10}, c{10, 10};
  EXPECT_TRUE(in_triangle({5, 0}, a, b, c));
  EXPECT_TRUE(in_triangle({10, 0}, a, b, c));  // on an edge
  EXPECT_TRUE(in_triangle({0, 0}, a, b, c));   // the apex
  // At x 5 the triangle spans y from -5 to 5, so y 6 is just out; x 11 is past the side at x 10.
  EXPECT_FALSE(in_triangle({5, 6}, a, b, c));
  EXPECT_FALSE(in_triangle({11, 0}, a, b, c));
}

class AimTest : public MenuFixture {
 protected:
  // Rests on Open Recent until its submenu is open and painted.
  void open_submenu() {
    open_menu(false);
    w.input.mouse_move(row_center(0, 1));
    // The first 150 ms are the rest that opens the submenu; the next 200 let its entrance finish,
    // so there is a painted panel to aim at.
    w.harness.advance_ms(150);
    w.harness.advance_ms(200);
    ASSERT_EQ(levels(), 2u);
  }
};

TEST_F(AimTest, APlainRowTakesTheHighlightAtOnceWithoutATimer) {
  open_menu(false);
  w.input.mouse_move(row_center(0, 2));
  EXPECT_EQ(highlight(0), 2u);
  EXPECT_FALSE(state().aim_task);
}

TEST_F(AimTest, ASubmenuOpensAfterTheRowRestedOneHundredFiftyMilliseconds) {
  open_menu(false);
  w.input.mouse_move(row_center(0, 1));
  EXPECT_EQ(highlight(0), 1u);  // highlighted at once
  w.harness.advance_ms(149);
  EXPECT_EQ(levels(), 1u);
  w.harness.advance_ms(1);
  ASSERT_EQ(levels(), 2u);
  EXPECT_EQ(highlight(1), std::nullopt);  // nothing highlighted in the submenu
}

TEST_F(AimTest, LeavingTheRowEarlyCancelsTheOpening) {
  open_menu(false);
  w.input.mouse_move(row_center(0, 1));
  w.harness.advance_ms(100);
  w.input.mouse_move({600, 380});  // off every row
  w.harness.advance_ms(200);
  EXPECT_EQ(levels(), 1u);
  EXPECT_EQ(highlight(0), 1u);

  w.input.mouse_move(row_center(0, 1));
  w.harness.advance_ms(100);
  w.input.mouse_move(row_center(0, 0));  // another row: it takes the highlight
  w.harness.advance_ms(200);
  EXPECT_EQ(levels(), 1u);
  EXPECT_EQ(highlight(0), 0u);
}

TEST_F(AimTest, ADiagonalMoveTowardsTheSubmenuKeepsItsParentUntilThePointerRests) {
  open_submenu();
  ulvo_gui::Bounds panel = w.bounds("panel-0");
  ulvo_test::LogCapture log;
  w.input.mouse_move({panel.right() - 12, row_center(0, 2).y});  // over Save, inside the triangle
  EXPECT_EQ(highlight(0), 1u);
  EXPECT_EQ(levels(), 2u);
  EXPECT_EQ(log.messages(kLogTarget), std::vector<std::string>{"menu: row 2 of level 0 waits on the aim"});
  w.harness.advance_ms(299);
  EXPECT_EQ(highlight(0), 1u);
  w.harness.advance_ms(1);
  EXPECT_EQ(highlight(0), 2u);
  EXPECT_EQ(levels(), 1u);
}

TEST_F(AimTest, AMoveAwayFromTheSubmenuSwitchesAtOnce) {
  open_submenu();
  ulvo_gui::Bounds panel = w.bounds("panel-0");
  w.input.mouse_move({panel.left() + 12, row_center(0, 2).y});
  EXPECT_EQ(highlight(0), 2u);
  EXPECT_EQ(levels(), 1u);
}

TEST_F(AimTest, ThePointerLeavingBeforeTheTimerFiresChangesNothing) {
  open_submenu();
  ulvo_gui::Bounds panel = w.bounds("panel-0");
  w.input.mouse_move({panel.right() - 12, row_center(0, 2).y});
  // The capture starts after the move, so the message about waiting on the aim stays out of the
  // expected list.
  ulvo_test::LogCapture log;
  // Clearing pending by hand stands for the pointer leaving; the timer still runs out, finds no
  // row waiting and only logs.
  menu.update(w.app(), [](menu::Open& open, ulvo_gui::Context<menu::Open>&) { open.pending.reset(); });
  w.harness.advance_ms(300);
  EXPECT_EQ(highlight(0), 1u);
  EXPECT_EQ(log.messages(kLogTarget), std::vector<std::string>{"menu: the pointer left row 2 before it opened"});
}

TEST_F(AimTest, AKeyCancelsTheWait) {
  open_menu(false);
  w.input.mouse_move(row_center(0, 1));
  w.input.keystrokes("down");
  // Twice the 150 ms delay passes, so an opening that survived the key would show up as a second
  // level.
  w.harness.advance_ms(300);
  EXPECT_EQ(levels(), 1u);
  EXPECT_EQ(highlight(0), 2u);
}

}  // namespace
}  // namespace ulvo_components::menus::aim
