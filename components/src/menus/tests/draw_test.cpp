/*
 * Checks where menu panels are placed and what their rows paint. Tests replace the fixture's rows
 * when they need other kinds, open the menu, then compare the bounds of the painted panels with
 * those kept in Open, or count painted icons and text runs. Placement depends on the window width,
 * so the narrow case has its own fixture. The last tests call the spot helpers directly.
 */
#include "components/src/menus/draw.h"

#include <gtest/gtest.h>

#include "components/src/menus/tests/menu_fixture.h"

namespace ulvo_components::menus::draw {
namespace {

using tests::MenuFixture;
using model::Item;
using primitives::icon::IconName;
using ulvo_gui::AnyElement;
using ulvo_gui::App;
using ulvo_gui::Window;
using ulvo_components::testing::near;
using ulvo_components::testing::painted;
using ulvo_components::testing::pixel;
using ulvo_components::testing::rgb;

class DrawTest : public MenuFixture {
 protected:
  explicit DrawTest(ulvo_gui::Size size = {640, 400}) : MenuFixture(size) {}
  void open_submenu(ulvo_gui::Bounds anchor = {{8, 0}, {60, 28}}) {
    open_menu(true, anchor);
    // Opening highlights New, down moves to Open Recent and right opens its submenu, so the
    // pointer's delay plays no part.
    w.input.keystrokes("down right");
    w.harness.advance_ms(200);
    ASSERT_EQ(levels(), 2u);
  }
  std::size_t icons(std::string_view path) {
    std::size_t n = 0;
    for (const auto& svg : painted<ulvo_gui::SvgPrimitive>(w.window())) n += svg.path == path;
    return n;
  }
};

TEST_F(DrawTest, TheDropDownHangsUnderItsTitleAndASubmenuBesideItsRow) {
  open_submenu();
  ulvo_gui::Bounds panel = w.bounds("panel-0");
  // The anchor is 28 px high at x 8, and the panel hangs 4 px below it: y is 28 + 4 = 32.
  EXPECT_EQ(panel.origin, (ulvo_gui::Point{8, 32}));
  EXPECT_EQ(panel.size.width, 200);  // the panel's minimum width
  ulvo_gui::Bounds parent = state().levels[0].row_bounds;
  ulvo_gui::Bounds submenu = w.bounds("panel-1");
  EXPECT_EQ(submenu.left(), parent.right());
  EXPECT_EQ(submenu.top(), parent.top() - 4);  // its first row level with the parent row
  EXPECT_EQ(state().levels[1].panel_bounds, submenu);
  QImage image = w.save("menu-submenu");
  EXPECT_TRUE(near(pixel(image, {parent.left() + 2, parent.center().y}), rgb(w.palette().hover)));
}

TEST_F(DrawTest, NearTheRightEdgeASubmenuOpensToTheLeft) {
  // The 200 px panel spans about 430 to 630 in a 640 px window, which leaves too little on the
  // right and ample room on the left.
  open_submenu({{430, 0}, {60, 28}});
  ulvo_gui::Bounds parent = state().levels[0].row_bounds;
  EXPECT_EQ(w.bounds("panel-1").right(), parent.left());
}

class NarrowDrawTest : public DrawTest {
 protected:
  NarrowDrawTest() : DrawTest({300, 400}) {}
};

TEST_F(NarrowDrawTest, WithNoRoomOnEitherSideASubmenuOpensToTheRight) {
  // 300 px wide: no room for 200 px on the right of the row, nor on its left.
  open_submenu({{60, 0}, {60, 28}});
  ulvo_gui::Bounds parent = state().levels[0].row_bounds;
  // The panel spans about 60 to 260. Pushed back inside 300 px, a 200 px submenu starts near 100,
  // still right of the row's left edge; opened to the left it would start before 60.
  EXPECT_GE(w.bounds("panel-1").left(), parent.left() + 1);  // kept on screen, but on the right
}

TEST_F(DrawTest, ChecksRadiosShortcutsAndChevronsInTheirSlots) {
  Item checked{"Word Wrap", model::Check{true}};
  checked.icon = IconName::WholeWord;
  Item unchecked{"Minimap", model::Check{false}};
  unchecked.icon = IconName::Map;
  rows = Rows{checked, unchecked, Item{"Split", model::Radio{true}}, model::shortcut(Item{"Find"}, "ctrl-f"),
              Item{"More", model::Submenu{}}};
  open_menu(false);
  EXPECT_EQ(icons("icons/check.svg"), 1u);  // instead of the checked row's own icon
  EXPECT_EQ(icons("icons/whole-word.svg"), 0u);
  EXPECT_EQ(icons("icons/map.svg"), 1u);
  EXPECT_EQ(icons("icons/dot.svg"), 1u);
  EXPECT_EQ(icons("icons/chevron-right.svg"), 1u);
  std::size_t subtle_runs = 0;
  for (const auto& glyphs : painted<ulvo_gui::GlyphsPrimitive>(w.window()))
    subtle_runs += !glyphs.runs.empty() && glyphs.runs[0].color == w.palette().fg_subtle;
  EXPECT_EQ(subtle_runs, 1u);  // the shortcut
  w.save("menu-kinds");
}

TEST_F(DrawTest, SteppedRowsMoveBetweenTheirSpotsWithLeftAndRight) {
  Item cut{"Cut"}, copy{"Copy"}, paste{"Paste"};
  cut.icon = IconName::Scissors;
  copy.icon = IconName::Copy;
  paste.icon = IconName::Clipboard;
  copy.disabled = true;
  rows = Rows{model::Stepped{{cut, copy, paste}}, command("Select All")};
  open_menu(true);
  // Spots are 0 Cut, 1 Copy (off) and 2 Paste, so right goes from 0 to 2 and then wraps to 0, and
  // left wraps back to 2.
  EXPECT_EQ(state().levels[0].spot, 0u);
  w.input.keystrokes("right");
  EXPECT_EQ(state().levels[0].spot, 2u);  // over the disabled spot
  EXPECT_EQ(state().levels[0].label, "Paste");
  w.input.keystrokes("right");
  EXPECT_EQ(state().levels[0].spot, 0u);
  w.input.keystrokes("left");
  EXPECT_EQ(state().levels[0].spot, 2u);
  EXPECT_TRUE(is_open());
  w.save("menu-stepped");
}

TEST_F(DrawTest, ADisabledSpotsTooltipSaysItIsUnavailableInsteadOfItsShortcut) {
  Item spot = model::shortcut(Item{"Copy"}, "ctrl-c");
  spot.icon = IconName::Copy;
  EXPECT_EQ(spot_second_text(spot, w.app()), "ctrl-c");
  // Being disabled outranks the shortcut, which is still set on this spot.
  spot.disabled = true;
  EXPECT_EQ(spot_second_text(spot, w.app()), "Unavailable");
  EXPECT_EQ(spot_second_text(Item{"Paste"}, w.app()), std::nullopt);
}

TEST(DrawSpot, ASpotWithoutAnIconStopsTheProgram) {
  // The window only supplies an App for the call; its page stays empty.
  ulvo_components::testing::WidgetWindow w([](Window&, App&) { return AnyElement(ulvo_gui::div()); });
  EXPECT_DEATH(draw_spot(Item{"Copy"}, 0, false, {}, w.app()), "a menu button has its icon");
}

}  // namespace
}  // namespace ulvo_components::menus::draw
