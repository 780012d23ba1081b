/*
 * Drives a menu bar through presses, pointer moves and keys, and judges open panels, highlights
 * and the focus ring by sampled pixels. The page holds the bar above an editor that starts with
 * the focus, so a test can see who gets the focus back. MenuBarTest begins in the editor;
 * FocusedBarTest first puts the focus on the bar, which changes where it returns on closing. Time
 * is advanced by 200 ms after opening so that the entrance is over before pixels are read.
 */
#include "components/src/menus/bar.h"

#include <gtest/gtest.h>

#include "components/src/tests/widget_window.h"
#include "libs/ulvo-gui/app.h"
#include "libs/ulvo-gui/interaction.h"
#include "libs/ulvo-gui/keymap.h"
#include "tests/support/log_capture.h"

namespace menus_bar_test {
ULVO_GUI_ACTION(Fetch, "menus_bar_test::Fetch");
ULVO_GUI_ACTION(Pull, "menus_bar_test::Pull");
ULVO_GUI_ACTION(Undo, "menus_bar_test::Undo");
}  // namespace menus_bar_test

namespace ulvo_components::menus::bar {
namespace {

using testing::near;
using testing::pixel;
using testing::rgb;
using testing::WidgetWindow;
using ulvo_gui::AnyElement;
using ulvo_gui::App;
using ulvo_gui::Bounds;
using ulvo_gui::ElementId;
using ulvo_gui::MenuItem;
using ulvo_gui::Window;

// File holds rows 0 Fetch, 1 separator and 2 Remote. Repository starts with a placeholder that
// comes out disabled, so its first selectable row is 1. The row indexes in the tests rest on this
// layout.
std::vector<ulvo_gui::Menu> app_menus() {
  using namespace menus_bar_test;
  return {
      {"File", {MenuItem::action("Fetch", Fetch{}), MenuItem::separator(),
                MenuItem::submenu({"Remote", {MenuItem::action("Pull", Pull{})}})}},
      {"Edit", {MenuItem::action("Undo", Undo{}), MenuItem::action("Pull", Pull{})}},
      {"Repository", {MenuItem::system("Services"), MenuItem::action("Pull", Pull{})}},
  };
}

class MenuBarTest : public ::testing::Test {
 protected:
  MenuBarTest()
      : w([this](Window& window, App& app) { return build(window, app); }, ulvo_gui::Size{640, 360}, [](App& app) {
          app.set_menus(app_menus());
          // Fetch is bound in any context, Undo only inside Editor; that difference shows which
          // element's context a menu uses to look up shortcuts.
          app.bind_keys({ulvo_gui::KeyBinding("ctrl-k ctrl-f", menus_bar_test::Fetch{}),
                         ulvo_gui::KeyBinding("ctrl-z", menus_bar_test::Undo{}, "Editor")});
        }) {
    w.app().update([&](App&) { editor.focus(w.window()); });
    w.harness.run_until_idle();
  }

  AnyElement build(Window&, App& app) {
    return AnyElement(ulvo_gui::div()
                          .size_full()
                          .flex()
                          .flex_col()
                          .child(ulvo_gui::div().w_full().flex().child(MenuBar("menu-bar", app.menus())).child(
                              ulvo_gui::div().id("bar-rest").flex_1().h(ulvo_gui::px(24))))
                          .child(ulvo_gui::div().id("editor").key_context("Editor").track_focus(editor).size(ulvo_gui::px(200))));
  }

  Bounds title(std::int64_t i) { return w.bounds(ElementId("title", i)); }
  // A press in the gap between two titles lands on the bar itself, which takes the focus.
  void focus_bar() { w.input.click(ulvo_gui::Point{title(0).right() + 1, title(0).center().y}); }
  QColor at(ulvo_gui::Point point) { return w.pixel(point); }
  bool row_highlighted(std::int64_t i) {
    Bounds row = w.bounds(ElementId("row", i));
    return near(at({row.left() + 3, row.center().y}), rgb(w.palette().hover));
  }
  bool panel_under(std::int64_t i) {
    // In the panel's padding, above its first row: 4 px under the title, then its border.
    QColor under = at({title(i).left() + 10, title(i).bottom() + 7});
    // The offset of 7 is the 4 px gap, a 1 px border and 2 px into the 4 px padding, so a
    // highlighted first row cannot tint the sample.
    return near(under, rgb(w.palette().overlay));
  }

  // Declared before the window because members are built in this order and the window's builder
  // reads the handle.
  ulvo_gui::FocusHandle editor;
  WidgetWindow w;
};

TEST(MenuBarDeath, ABarWithoutMenusStopsTheProgram) {
  // The constructor call alone must abort, so no window is set up; the message is matched against
  // the dying process's stderr.
  EXPECT_DEATH(MenuBar("menu-bar", {}), "a menu bar needs menus");
}

TEST_F(MenuBarTest, APressOpensTheTitlesMenuWithNothingHighlightedAndASecondPressClosesIt) {
  EXPECT_FALSE(panel_under(0));
  w.input.click(ElementId("title", 0));
  w.harness.advance_ms(200);
  EXPECT_TRUE(panel_under(0));
  EXPECT_FALSE(row_highlighted(0));
  EXPECT_TRUE(near(at({title(0).left() + 3, title(0).center().y}), rgb(w.palette().hover)));
  w.save("menu-bar-open");
  w.input.click(ElementId("title", 0));
  w.harness.advance_ms(200);
  EXPECT_FALSE(panel_under(0));
  EXPECT_EQ(w.input.focused(), editor);
}

TEST_F(MenuBarTest, AnOpenMenuShowsTheShortcutsOfTheElementItTookTheFocusFrom) {
  auto shortcut_runs = [&] {
    std::size_t n = 0;
    // Shortcut text is told apart from labels by its colour, so this counts the glyph groups whose
    // first run is painted in the subtle foreground.
    for (const auto& glyphs : testing::painted<ulvo_gui::GlyphsPrimitive>(w.window()))
      n += !glyphs.runs.empty() && glyphs.runs[0].color == w.palette().fg_subtle;
    return n;
  };
  w.input.click(ElementId("title", 1));
  w.harness.advance_ms(200);
  w.redraw();
  // The open menu has the focus by now. Looked up from there, ctrl-z would not match its Editor
  // context and the count would be 0; Pull is unbound and adds nothing.
  EXPECT_NE(w.input.focused(), editor);
  EXPECT_EQ(shortcut_runs(), 1u);  // Undo's binding, given in the editor's context
}

TEST_F(MenuBarTest, WithAMenuOpenThePointerOnAnotherTitleSwitchesToIt) {
  w.input.click(ElementId("title", 0));
  w.harness.advance_ms(200);
  w.input.mouse_move(title(2).center());
  w.harness.advance_ms(200);
  EXPECT_TRUE(panel_under(2));
  EXPECT_FALSE(panel_under(0));
  w.input.mouse_move(title(2).center() + ulvo_gui::Point{2, 0});  // over the open title: nothing changes
  EXPECT_TRUE(panel_under(2));
  // Pressing the title the pointer switched to closes its menu.
  w.input.click(ElementId("title", 1));
  w.harness.advance_ms(200);
  // The pointer reaches title 1 before the press, so the menu goes from 2 to 1 and the press then
  // closes 1; both panels are gone.
  EXPECT_FALSE(panel_under(1));
  EXPECT_FALSE(panel_under(2));
  EXPECT_EQ(w.input.focused(), editor);  // kept through the switches, handed back once at the end
}

TEST_F(MenuBarTest, ThePointerOverATitleOpensNothingWhileNoMenuIsOpen) {
  w.input.mouse_move(title(1).center());
  w.harness.advance_ms(200);
  EXPECT_FALSE(panel_under(1));
}

class FocusedBarTest : public MenuBarTest {
 protected:
  FocusedBarTest() {
    focus_bar();
    bar_focus = w.input.focused();
  }
  bool ring_on(std::int64_t i) { return near(at({title(i).center().x, title(i).top()}), rgb(w.palette().focus), 40); }
  std::optional<ulvo_gui::FocusHandle> bar_focus;
};

TEST_F(FocusedBarTest, LeftAndRightMoveTheRingAndWrapWhileNoMenuIsOpen) {
  ASSERT_NE(bar_focus, editor);
  EXPECT_TRUE(ring_on(0));
  w.input.keystrokes("left");
  EXPECT_TRUE(ring_on(2));
  EXPECT_FALSE(ring_on(0));
  w.input.keystrokes("right");
  EXPECT_TRUE(ring_on(0));
  EXPECT_FALSE(panel_under(0));
}

TEST_F(FocusedBarTest, DownOpensWithTheFirstRowHighlightedAndRightWrapsToTheFirstTitle) {
  w.input.keystrokes("down");
  w.harness.advance_ms(200);
  EXPECT_TRUE(panel_under(0));
  EXPECT_TRUE(row_highlighted(0));
  EXPECT_FALSE(ring_on(0));  // no ring while a menu is open
  w.input.keystrokes("right");
  w.harness.advance_ms(200);
  EXPECT_TRUE(panel_under(1));
  EXPECT_TRUE(row_highlighted(0));
  // Neither highlighted row has a submenu, so the menu leaves right to the bar: title 1 to 2, then
  // round to 0.
  w.input.keystrokes("right right");
  w.harness.advance_ms(200);
  EXPECT_TRUE(panel_under(0));  // past the last title
  w.input.keystrokes("left");
  w.harness.advance_ms(200);
  EXPECT_TRUE(panel_under(2));
  EXPECT_TRUE(row_highlighted(1));  // the Services placeholder is disabled
  ulvo_test::LogCapture log;
  w.input.keystrokes("escape");
  EXPECT_EQ(log.messages("ulvo_components::menus::menu"), std::vector<std::string>{"menu menu-bar: closed"});
  // The menu took the focus from the bar, not from the editor, so the bar gets it back, with the
  // ring on the title last open.
  EXPECT_EQ(w.input.focused(), bar_focus);
  EXPECT_TRUE(ring_on(2));
}

TEST_F(FocusedBarTest, EnterOpensWithNothingHighlightedAndARowDispatchesItsAction) {
  w.input.keystrokes("enter");
  w.harness.advance_ms(200);
  EXPECT_TRUE(panel_under(0));
  EXPECT_FALSE(row_highlighted(0));
  w.input.keystrokes("down");
  w.input.keystrokes("enter");
  ASSERT_FALSE(w.input.dispatched_actions().empty());
  EXPECT_EQ(w.input.dispatched_actions().back()->name(), "menus_bar_test::Fetch");
  EXPECT_FALSE(panel_under(0));
}

TEST_F(FocusedBarTest, RightOnASubmenuRowOpensItBeforeSwitchingTitles) {
  // Up from row 0 wraps round to the last row, 2, which is Remote.
  w.input.keystrokes("down up");  // from Fetch up to Remote, past the separator
  w.input.keystrokes("right");
  w.harness.advance_ms(200);
  EXPECT_TRUE(panel_under(0));
  EXPECT_TRUE(w.harness.bounds("panel-1").has_value());
  w.save("menu-bar-submenu");
  // Once settled, an open menu draws no more frames.
  auto frames = w.window().frame_count();
  w.harness.advance_ms(1000);
  EXPECT_EQ(w.window().frame_count(), frames);
  w.input.keystrokes("left");  // closes the submenu, still on File
  EXPECT_TRUE(panel_under(0));
}

TEST_F(MenuBarTest, FewerMenusResetTheTitleBoundsAndLimitTheCurrentTitle) {
  w.input.click(ElementId("title", 2));
  w.input.click(ElementId("title", 2));  // closed again, title 2 current
  auto menus = app_menus();
  menus.pop_back();
  w.app().set_menus(menus);
  // The page reads the menus again on this redraw, and focus_bar then needs the new title bounds
  // to find the gap.
  w.redraw();
  focus_bar();
  w.input.keystrokes("down");
  w.harness.advance_ms(200);
  // Two titles remain, so the remembered title 2 is brought down to 1, the last one, and down
  // opens that.
  EXPECT_TRUE(panel_under(1));
}

}  // namespace
}  // namespace ulvo_components::menus::bar
