/*
 * Checks where a backdrop and its content land, how it dims what lies behind, and when a press
 * dismisses it, then the tooltip's entry motion. The backdrop tests share a fixture whose fields
 * are read each time the tree is built, so a test changes a field and calls `redraw` to see the
 * effect.
 */
#include "components/src/primitives/backdrop.h"

#include <gtest/gtest.h>

#include "components/src/primitives/layer.h"
#include "components/src/tests/widget_window.h"
#include "components/src/primitives/tooltip.h"

namespace ulvo_components::primitives::backdrop {
namespace {

using testing::WidgetWindow;
using ulvo_gui::AnyElement;
using ulvo_gui::App;
using ulvo_gui::Bounds;
using ulvo_gui::div;
using ulvo_gui::px;
using ulvo_gui::Window;

// A pane at (100, 50) of a 400 × 300 window, with a backdrop written inside it.
struct BackdropWindow {
  int dismissed = 0;
  bool dismissible = true;
  BackdropPlacement placement = BackdropPlacement::Center;
  // Declared after the fields its callback reads, so they are initialised before the window can
  // build its tree.
  WidgetWindow w{[this](Window&, App&) {
    Backdrop backdrop = Backdrop("sheet").placement(placement).child(div().id("card").w(px(120)).h(px(80)).bg(ulvo_gui::Hsla{0, 0, 1, 1}));
    if (dismissible) backdrop = std::move(backdrop).on_dismiss([this](Window&, App&) { ++dismissed; });
    auto pane = div().id("pane").ml(px(100)).mt(px(50)).w(px(200)).h(px(200)).child(std::move(backdrop));
    return AnyElement(layer::Layer(AnyElement(div().size_full().bg(ulvo_gui::Hsla{0.6f, 0.5f, 0.5f, 1}).child(std::move(pane)))));
  }};
};

TEST(Backdrop, FillsTheWindowFromItsOriginWhereverItWasWritten) {
  BackdropWindow b;
  EXPECT_EQ(b.w.bounds("backdrop-scrim"), (Bounds{{0, 0}, {400, 300}}));
  // (400 - 120) / 2 = 140 and (300 - 80) / 2 = 110.
  EXPECT_EQ(b.w.bounds("card"), (Bounds{{140, 110}, {120, 80}}));  // centred in the window, not the pane
  b.w.harness.advance_ms(250);
  QImage image = b.w.save("backdrop");
  // The expected dimmed colour is the theme's backdrop laid over the root's own fill. Pixel (10,
  // 10) lies outside the card, while (200, 150) falls inside its span of 140 to 260 by 110 to 190.
  auto dimmed = theme::palette::composite_over(b.w.palette().backdrop, ulvo_gui::Hsla{0.6f, 0.5f, 0.5f, 1});
  EXPECT_TRUE(testing::near_color(image.pixelColor(10, 10), testing::to_qcolor(dimmed)));
  EXPECT_TRUE(testing::near_color(image.pixelColor(200, 150), Qt::white));
}

TEST(Backdrop, APressOnTheScrimDismissesAndOneOnTheContentDoesNot) {
  BackdropWindow b;
  b.w.input.click(ulvo_gui::Point{20, 20});
  EXPECT_EQ(b.dismissed, 1);
  b.w.input.click("card");
  EXPECT_EQ(b.dismissed, 1);
  b.dismissible = false;
  // The handler is attached while the tree is built, so the change takes effect only after a
  // redraw. The count staying at 1 shows the press reached no handler.
  b.w.redraw();
  b.w.input.click(ulvo_gui::Point{20, 20});
  EXPECT_EQ(b.dismissed, 1);
}

TEST(Backdrop, BottomPlacementStretchesTheContentAlongTheBottomEdge) {
  BackdropWindow b;
  b.placement = BackdropPlacement::Bottom;
  b.w.redraw();
  auto card = b.w.bounds("card");
  // The card's lower edge meets the 300 px window height while it keeps its own height of 80.
  EXPECT_EQ(card.bottom(), 300);
  EXPECT_EQ(card.size.height, 80);
}

TEST(Tooltip, FadesInRisingUnderTheSpotTheFrameworkGivesIt) {
  WidgetWindow w([](Window&, App&) { return AnyElement(div().child(tooltip::Tooltip("Save the file"))); });
  EXPECT_EQ(w.bounds("tooltip-card").top(), 18 + 4);  // starts 4 px low, transparent
  w.harness.advance_ms(130);
  EXPECT_EQ(w.bounds("tooltip-card").top(), 18);
  // A clean window after the motion has ended shows that the tooltip does not keep asking for
  // frames.
  EXPECT_FALSE(w.window().dirty());
  w.save("tooltip");
}

}  // namespace
}  // namespace ulvo_components::primitives::backdrop
