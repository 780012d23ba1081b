/*
 * Exercises a menu from opening through moving the highlight and running a row to closing, whether
 * by key, pointer, lost focus or changed rows. Input goes through the fixture's window, or
 * straight into handle_key, activate and set_highlight when a return value or a stale target is
 * under test. Outcomes are read from Open's levels, the focused handle, the commands the fixture
 * recorded and the log. A chosen command runs only after the menu has closed and the editor has
 * the focus again.
 */
#include "components/src/menus/menu.h"

#include <gtest/gtest.h>

#include "components/src/menus/tests/menu_fixture.h"
#include "tests/support/log_capture.h"

namespace ulvo_components::menus::menu {
namespace {

using tests::MenuFixture;
using model::Item;
using ulvo_gui::App;
using ulvo_gui::Window;

constexpr std::string_view kTarget = "ulvo_components::menus::menu";

// The callback captures the menu handle by value, so it stays usable after the caller's reference
// is gone.
Dismiss dismiss_into(const Menu& menu) {
  return std::make_shared<const std::function<void(Window&, App&)>>(
      [menu](Window& w, App& app) { close(menu, w, app); });
}

TEST_F(MenuFixture, OpensWithTheFirstSelectableRowOrNothingHighlighted) {
  open_menu(true);
  EXPECT_EQ(highlight(0), 0u);
  EXPECT_EQ(state().levels[0].label, "New");
  open_menu(false);
  EXPECT_EQ(levels(), 1u);
  EXPECT_EQ(highlight(0), std::nullopt);
}

TEST_F(MenuFixture, KeysMoveTheHighlightAndLeaveWhatTheyDoNotUseToTheBar) {
  open_menu(false);
  auto dismiss = dismiss_into(menu);
  // Calls the handler directly to see its answer: true means the menu used the key, false leaves
  // it to the bar.
  auto key = [&](std::string_view name) { return handle_key(menu, rows, name, dismiss, w.window(), w.app()); };
  EXPECT_TRUE(key("up"));  // from nothing: the last selectable row
  EXPECT_EQ(highlight(0), 5u);
  EXPECT_TRUE(key("down"));  // wraps past the separator and the disabled row
  EXPECT_EQ(highlight(0), 0u);
  EXPECT_FALSE(key("right"));  // a plain row has nothing to open
  EXPECT_FALSE(key("left"));   // level 0: the bar takes it
  EXPECT_FALSE(key("a"));
  EXPECT_TRUE(key("down"));
  EXPECT_TRUE(key("right"));  // opens the submenu with its first row highlighted
  ASSERT_EQ(levels(), 2u);
  EXPECT_EQ(highlight(1), 0u);
  // Submenu rows are 0 alpha, 1 beta, 2 header and 3 gamma (off): up from 0 wraps to 3, skips it
  // and 2, and stops on 1.
  EXPECT_TRUE(key("up"));  // over the header and the disabled row
  EXPECT_EQ(highlight(1), 1u);
  EXPECT_TRUE(key("left"));  // closes the submenu
  EXPECT_EQ(levels(), 1u);
  EXPECT_EQ(highlight(0), 1u);
}

TEST_F(MenuFixture, EscapeClosesOneLevelThenTheMenuAndHandsFocusBack) {
  open_menu(true);
  auto taken = w.input.focused();
  EXPECT_NE(taken, editor);
  w.input.keystrokes("down right");
  ASSERT_EQ(levels(), 2u);
  ulvo_test::LogCapture log;
  w.input.keystrokes("escape");
  EXPECT_EQ(levels(), 1u);
  EXPECT_TRUE(is_open());
  EXPECT_TRUE(log.messages(kTarget).empty());
  w.input.keystrokes("escape");
  EXPECT_FALSE(is_open());
  EXPECT_EQ(log.messages(kTarget), std::vector<std::string>{"menu menu-bar: closed"});
  EXPECT_EQ(w.input.focused(), editor);
}

TEST_F(MenuFixture, EnterActsOnItsReleaseAndTheCommandRunsAfterTheMenuClosed) {
  open_menu(true);
  w.input.keystrokes("down down");
  EXPECT_EQ(state().levels[0].label, "Save");
  ulvo_test::LogCapture log;
  w.input.key_down("enter");
  EXPECT_TRUE(w.input.last_key_handled());
  // The press is consumed but runs nothing. If the menu closed on the press, the release would go
  // to whatever got the focus back.
  EXPECT_TRUE(ran.empty());
  EXPECT_TRUE(is_open());
  w.input.key_up("enter");
  EXPECT_EQ(ran, std::vector<std::string>{"Save"});
  EXPECT_TRUE(focus_was_back);
  EXPECT_FALSE(is_open());
  // The row is logged before the menu closes, although its command runs after, with the focus
  // already back in the editor.
  EXPECT_EQ(log.messages(kTarget), (std::vector<std::string>{"menu: Save", "menu menu-bar: closed"}));
}

TEST_F(MenuFixture, APressOnARowRunsItAndADisabledRowDoesNothing) {
  open_menu(false);
  w.input.mouse_down(row_center(0, 3));  // Print, disabled
  EXPECT_TRUE(is_open());
  EXPECT_TRUE(ran.empty());
  w.input.mouse_up(row_center(0, 3));
  w.input.mouse_down(row_center(0, 2));
  // The pointer, unlike enter, acts on the press: the command has run before any release.
  EXPECT_EQ(ran, std::vector<std::string>{"Save"});
  EXPECT_FALSE(is_open());
  EXPECT_EQ(w.input.focused(), editor);
}

TEST_F(MenuFixture, APressOnASubmenusUnavailableRowReachesNothingUnderIt) {
  open_menu(false);
  w.input.click(row_center(0, 1));
  ASSERT_EQ(levels(), 2u);
  w.harness.advance_ms(200);
  ulvo_gui::Point under = w.bounds(ulvo_gui::ElementId("outside-button")).center();
  // The button's centre is about 148 px down at x 320, and the submenu starts near x 208. Without
  // this cover the click would count as a press outside and the test would prove something else.
  ASSERT_TRUE(w.bounds(ulvo_gui::element_id("panel-{}", 1)).contains(under)) << "the submenu covers the button";
  w.input.click(under);
  EXPECT_EQ(outside_clicks, 0);
  EXPECT_TRUE(is_open());
  EXPECT_TRUE(ran.empty());
}

TEST_F(MenuFixture, APressOnASubmenuRowOpensItWithItsFirstRowHighlighted) {
  open_menu(false);
  w.input.click(row_center(0, 1));
  ASSERT_EQ(levels(), 2u);
  EXPECT_EQ(highlight(0), 1u);
  // A press highlights the first row, while a submenu opened by resting the pointer starts with
  // none.
  EXPECT_EQ(highlight(1), 0u);
  EXPECT_TRUE(ran.empty());
}

TEST_F(MenuFixture, APressFromAnOlderFrameFindsItsLevelGone) {
  open_menu(true);
  ulvo_test::LogCapture log;
  // Only level 0 is open, so a target on level 1 is logged and dropped without closing the menu;
  // the highlight call below does the same with level 3.
  activate(menu, rows, {1, 0, 0}, dismiss_into(menu), w.window(), w.app());
  EXPECT_EQ(log.messages(kTarget),
            std::vector<std::string>{"menu: a press from an older frame found row 0:0 of level 1 gone"});
  EXPECT_TRUE(is_open());
  set_highlight(menu, rows, {3, 0, 0}, false, w.app());
  EXPECT_EQ(log.messages(kTarget).back(), "menu: level 3 closed before its mark");
}

TEST_F(MenuFixture, ARenamedHighlightedRowClearsTheHighlightOnce) {
  open_menu(true);
  w.input.keystrokes("down");
  w.input.keystrokes("right");
  ASSERT_EQ(levels(), 2u);
  ulvo_test::LogCapture log;
  // The level remembers its highlighted row's label, so a new label at the same index counts as
  // another row. The submenu hanging from it closes too, and the second redraw must not log again.
  rows[1] = Item{"Recent Files", model::Submenu{}};
  w.redraw();
  w.redraw();
  EXPECT_EQ(log.messages(kTarget), std::vector<std::string>{"menu menu-bar: rows changed while open"});
  EXPECT_EQ(levels(), 1u);
  EXPECT_EQ(highlight(0), std::nullopt);
  EXPECT_TRUE(is_open());
}

TEST_F(MenuFixture, FocusMovedAwayClosesTheMenu) {
  open_menu(true);
  ulvo_test::LogCapture log;
  w.app().update([&](App&) { editor.focus(w.window()); });
  w.harness.run_until_idle();
  EXPECT_FALSE(is_open());
  EXPECT_EQ(log.messages(kTarget),
            (std::vector<std::string>{"menu menu-bar: focus left", "menu menu-bar: closed"}));
}

TEST_F(MenuFixture, APressOutsideClosesTheMenuAndStillClicksWhatItPressed) {
  open_menu(true);
  ulvo_test::LogCapture log;
  w.input.click("outside-button");
  EXPECT_FALSE(is_open());
  EXPECT_EQ(outside_clicks, 1);
  EXPECT_EQ(log.messages(kTarget), std::vector<std::string>{"menu menu-bar: closed"});
}

TEST_F(MenuFixture, APressOfAnotherButtonOutsideClosesTheMenuToo) {
  for (auto button : {ulvo_gui::MouseButton::Right, ulvo_gui::MouseButton::Middle}) {
    open_menu(true);
    w.input.click(ulvo_gui::ElementId("outside-button"), button);
    EXPECT_FALSE(is_open());
  }
}

TEST_F(MenuFixture, APressOnTheTriggerLeavesTheMenuOpen) {
  menu.update(w.app(), [](Open& open, ulvo_gui::Context<Open>&) { open.trigger_bounds = {{0, 0}, {640, 28}}; });
  open_menu(true);
  // The point is outside the panel but within the 640 by 28 trigger bounds, so it is not taken as
  // a press outside.
  w.input.mouse_down({400, 10});
  EXPECT_TRUE(is_open());
}

TEST_F(MenuFixture, AMenuClosedAndOpenedAgainTakesTheFocusAgain) {
  open_menu(true);
  w.input.keystrokes("escape");
  EXPECT_EQ(w.input.focused(), editor);
  open_menu(true);
  ASSERT_TRUE(state().takeover);
  EXPECT_EQ(w.input.focused(), state().takeover->read(w.app()).focus);
  w.input.keystrokes("escape");
  EXPECT_EQ(w.input.focused(), editor);
}

}  // namespace
}  // namespace ulvo_components::menus::menu
