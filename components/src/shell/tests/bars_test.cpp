/*
 * Draws status bars in a test window and checks them by measured bounds, sampled pixels, the
 * cursor and a click count. Each test hands a builder to `at_the_bottom`, which sets the bar at
 * the foot of the window under the id "bar"; the items are found by the ids their builder gave
 * them. Input and theme changes act on that one window, so the steps of a test build on each
 * other. Expected heights assume the 24 px bar unless the test sets a density itself.
 */
#include "components/src/shell/bars.h"

#include <gtest/gtest.h>

#include "components/src/tests/widget_window.h"
#include "libs/ulvo-gui/div.h"
#include "libs/ulvo-gui/interaction.h"

namespace ulvo_components::shell::bars {
namespace {

using namespace ulvo_components::testing;
using ulvo_gui::AnyElement;
using ulvo_gui::Bounds;
using ulvo_gui::div;
using ulvo_gui::ElementId;
using ulvo_gui::px;

// The bar at the bottom of a window of `width`.
WidgetWindow::Build at_the_bottom(std::function<StatusBar()> build) {
  // Drawing uses up the bar it is given, so the window holds the builder and makes a fresh bar
  // whenever it builds its content.
  return [build = std::move(build)](ulvo_gui::Window&, ulvo_gui::App&) {
    return AnyElement(div().size_full().flex().flex_col().justify_end().child(build().id("bar")));
  };
}

TEST(StatusBarTest, AnEmptyBarKeepsItsDensityHeightAndTopBorder) {
  WidgetWindow w(at_the_bottom([] { return status_bar_new(); }), WidgetWindow::centered({400, 100}));
  // One window goes through all three densities, so a bar that kept its first height after a theme
  // change would fail here.
  for (auto [density, height] : {std::pair{0, 20.0f}, {1, 24.0f}, {2, 28.0f}}) {
    w.set_theme([density = density](theme::Theme& theme) { theme.density = density; });
    Bounds bar = w.bounds("bar");
    EXPECT_EQ(bar.size.height, height) << "density " << density;
    EXPECT_EQ(bar.size.width, 400);
    QImage image = w.harness.render();
    // The bar's first pixel row is its border, and 2 px further down its background has begun.
    // With no items in the bar, nothing covers either sample.
    EXPECT_TRUE(near(pixel(image, {200, bar.top()}), rgb(w.theme().palette.border)));
    EXPECT_TRUE(near(pixel(image, {200, bar.top() + 2}), rgb(w.theme().palette.bg)));
  }
}

TEST(StatusBarTest, ItemsFillTheBarsHeightAndFiveChildrenKeepTheirOrder) {
  WidgetWindow w(at_the_bottom([] {
                   StatusBar bar = status_bar_new();
                   const char* words[] = {"one", "two", "three", "four", "five"};
                   for (int i = 0; i < 5; ++i)
                     bar = status_bar_child(std::move(bar),
                                            status_bar_item_text(StatusBarItem(ElementId("item", i)), words[i]));
                   return status_bar_end(std::move(bar), AnyElement(StatusBarItem("end").label("end")));
                 }),
                 WidgetWindow::centered({400, 100}));
  Bounds bar = w.bounds("bar");
  for (int i = 0; i < 5; ++i) {
    Bounds item = w.bounds(ElementId("item", i));
    EXPECT_EQ(item.size.height, 23) << i;  // the bar's 24 px less its top border
    if (i > 0) {
      // Measuring from the previous item's right edge checks the order as well as the 2 px gap:
      // two swapped items would give a wrong distance.
      EXPECT_NEAR(item.left() - w.bounds(ElementId("item", i - 1)).right(), 2, 0.01) << i;
    }
  }
  // The bar keeps 4 px free at both ends, so the first item starts at 4 and "end" stops at 400 - 4
  // = 396.
  EXPECT_NEAR(w.bounds(ElementId("item", 0)).left(), 4, 0.01);
  EXPECT_NEAR(w.bounds("end").right(), bar.right() - 4, 0.01);
  EXPECT_EQ(status_bar_item_text(StatusBarItem("x").label("old"), "new").label(), "new");
  w.save("status-bar");
}

TEST(StatusBarTest, GroupsClipWhatDoesNotFitInsteadOfWideningTheWindow) {
  // Six items whose leading marks cannot shrink: the items squeeze to nothing and their marks
  // spill over them, as far as the start group's clip.
  const ulvo_gui::Hsla mark{0.0f, 0.7f, 0.5f, 1};
  WidgetWindow w(at_the_bottom([mark] {
                   StatusBar bar = status_bar_new();
                   for (int i = 0; i < 6; ++i) {
                     // Six marks of 40 px need 240 px in a window of 200, so they overflow even
                     // before "Synced" takes its share.
                     auto leading = div().id(ElementId("mark", i)).w(px(40)).h(px(10)).flex_shrink_0().bg(mark);
                     bar = status_bar_child(std::move(bar), StatusBarItem(ElementId("item", i)).leading(std::move(leading)));
                   }
                   return status_bar_end(std::move(bar), AnyElement(StatusBarItem("end").label("Synced")));
                 }),
                 WidgetWindow::centered({200, 100}));
  EXPECT_EQ(w.bounds("bar").size.width, 200);
  EXPECT_LE(w.bounds("end").right(), 200);
  float end_left = w.bounds("end").left();
  // Unclipped, the last mark would reach into the gap before the end group and beyond.
  EXPECT_GT(w.bounds(ElementId("mark", 5)).right(), end_left);
  QImage image = w.save("status-bar-overflow");
  float y = w.bounds(ElementId("mark", 5)).center().y;
  // The last mark's bounds reach past this point, so finding background here shows that painting
  // was clipped. The sample inside the first mark shows that marks are painted at this height at
  // all.
  EXPECT_TRUE(near(pixel(image, {end_left - 4, y}), rgb(w.theme().palette.bg)));
  EXPECT_TRUE(near(pixel(image, {w.bounds(ElementId("mark", 0)).left() + 2, y}), rgb(mark)));
}

TEST(StatusBarTest, AClickableItemHoversAndClicksAndAnInertOneDoesNot) {
  int clicks = 0;
  WidgetWindow w(at_the_bottom([&] {
                   StatusBar bar = status_bar_new();
                   bar = status_bar_child(std::move(bar), StatusBarItem("sync").label("Fetch").on_click(
                                                              [&](const ulvo_gui::ClickEvent&, ulvo_gui::Window&,
                                                                  ulvo_gui::App&) { ++clicks; }));
                   bar = status_bar_child(std::move(bar), StatusBarItem("inert").label("main").icon(primitives::icon::IconName::GitBranch).tooltip("Current branch"));
                   auto dot = div().id("dot").w(px(8)).h(px(8)).bg(ulvo_gui::Hsla{0.33f, 0.6f, 0.4f, 1});
                   return status_bar_child(std::move(bar), StatusBarItem("only-leading").leading(std::move(dot)));
                 }),
                 WidgetWindow::centered({400, 100}));
  w.input.click("sync");
  w.input.click("inert");
  // Only "sync" was given a click handler, so the second click must leave the count at one.
  EXPECT_EQ(clicks, 1);

  w.input.mouse_move("sync");
  EXPECT_EQ(ulvo_gui::cursor_style(w.window()), ulvo_gui::CursorStyle::PointingHand);
  Bounds sync = w.bounds("sync");
  // The sample lies 2 px inside the item, within its 6 px padding, where no label can cover the
  // fill.
  EXPECT_TRUE(near(pixel(w.harness.render(), {sync.left() + 2, sync.center().y}), rgb(w.theme().palette.hover)));
  w.input.mouse_move("inert");
  EXPECT_EQ(ulvo_gui::cursor_style(w.window()), ulvo_gui::CursorStyle::Arrow);
  Bounds inert = w.bounds("inert");
  EXPECT_TRUE(near(pixel(w.harness.render(), {inert.left() + 2, inert.center().y}), rgb(w.theme().palette.bg)));

  // The icon stands before the label, and resting on the item shows its tooltip.
  w.harness.advance_ms(1000);
  w.save("status-bar-item-tooltip");
  EXPECT_GT(inert.size.width, 16 + 12 + 4);

  // Only the leading element, between the item's paddings.
  EXPECT_NEAR(w.bounds("only-leading").size.width, 8 + 2 * 6, 0.01);
  // With the dot 6 px from the left and the item 6 + 8 + 6 = 20 px wide, 6 px remain on the right.
  EXPECT_NEAR(w.bounds("dot").left(), w.bounds("only-leading").left() + 6, 0.01);
}

TEST(StatusBarTest, TheCallersStyleStaysUnderTheBarsOwn) {
  WidgetWindow w(at_the_bottom([] { return status_bar_new().w(px(300)).h(px(60)); }), WidgetWindow::centered({400, 100}));
  // The caller's width stands, 300 of the window's 400 px, because the bar sets no width over it.
  EXPECT_EQ(w.bounds("bar").size.width, 300);
  EXPECT_EQ(w.bounds("bar").size.height, 24);  // the bar's own height is set over the caller's
}

}  // namespace
}  // namespace ulvo_components::shell::bars
