/*
 * Lays out `AppShell` in 400 by 300 px windows and checks it in two ways: by the exact bounds of
 * elements looked up by id, and by pixels of a rendered image. The shell is built inside the
 * window's callback, because rendering moves its children out and a later frame needs new ones.
 * The expected numbers follow from the window size less the bars and the side column.
 */
#include "components/src/layout/page.h"

#include <gtest/gtest.h>

#include "components/src/tests/widget_window.h"
#include "libs/ulvo-gui/div.h"

namespace ulvo_components::layout::page {
namespace {

using namespace ulvo_components::testing;
using ulvo_gui::AnyElement;
using ulvo_gui::Bounds;
using ulvo_gui::div;
using ulvo_gui::Hsla;
using ulvo_gui::px;

TEST(AppShellTest, AnEmptyShellFillsTheWindowWithItsContentColumn) {
  WidgetWindow w([](ulvo_gui::Window&, ulvo_gui::App&) {
    return AnyElement(AppShell().id("shell").child(div().id("main").flex_1()));
  }, WidgetWindow::centered({400, 300}));
  EXPECT_EQ(w.bounds("shell"), (Bounds{{0, 0}, {400, 300}}));
  EXPECT_EQ(w.bounds("main"), (Bounds{{0, 0}, {400, 300}}));
}

TEST(AppShellTest, BarsSpanTheWidthAndTheSideKeepsItsNaturalWidth) {
  WidgetWindow w([](ulvo_gui::Window&, ulvo_gui::App&) {
    // The side has no width of its own: its content gives it 100 px. The content holds more
    // than the window is wide and must not push the side column narrower.
    return AnyElement(AppShell()
                          .top(div().id("top").h(px(30)))
                          .side(div().id("side").child(div().w(px(100)).h(px(10))))
                          .bottom(div().id("bottom").h(px(20)))
                          .child(div().id("first").h(px(50)).child(div().w(px(1000)).h(px(10))))
                          .child(div().id("second").flex_1()));
  }, WidgetWindow::centered({400, 300}));
  EXPECT_EQ(w.bounds("top"), (Bounds{{0, 0}, {400, 30}}));
  EXPECT_EQ(w.bounds("bottom"), (Bounds{{0, 280}, {400, 20}}));
  // The middle row gets what the bars leave, 300 - 30 - 20 = 250, and starts below the 30 px
  // header.
  EXPECT_EQ(w.bounds("side"), (Bounds{{0, 30}, {100, 250}}));
  EXPECT_EQ(w.bounds("first"), (Bounds{{100, 30}, {300, 50}}));
  // `first` keeps its 50 px, so `second` starts at 30 + 50 = 80 and grows into the remaining 250 -
  // 50 = 200.
  EXPECT_EQ(w.bounds("second"), (Bounds{{100, 80}, {300, 200}}));
}

TEST(AppShellTest, RendersItsRegions) {
  WidgetWindow w([](ulvo_gui::Window&, ulvo_gui::App&) {
    auto box = [](const char* id, Hsla color) { return div().id(id).bg(color); };
    return AnyElement(AppShell()
                          .top(box("top", {0.58f, 0.5f, 0.5f, 1}).h(px(30)))
                          .side(box("side", {0.33f, 0.4f, 0.6f, 1}).w(px(90)))
                          .bottom(box("bottom", {0.08f, 0.6f, 0.6f, 1}).h(px(20)))
                          .child(div().p(px(12)).child("Content column")));
  }, WidgetWindow::centered({400, 300}));
  QImage image = w.save("page-layout");
  // This point lies right of the 90 px side column, between the bars and well below the text, so
  // the shell's own background shows there.
  EXPECT_TRUE(near(pixel(image, {300, 200}), rgb(w.theme().palette.bg)));
  EXPECT_TRUE(near(pixel(image, {45, 150}), rgb({0.33f, 0.4f, 0.6f, 1})));
}

}  // namespace
}  // namespace ulvo_components::layout::page
