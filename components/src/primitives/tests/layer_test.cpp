/*
 * Checks where raised content is laid out, in what order it paints and which elements hear its
 * keys, with and without an enclosing layer. Canvases append a name to a shared list when they
 * paint, which makes the paint order visible; positions are read from element bounds and colours
 * from the rendered picture. The list keeps growing with each paint of the window, so the tests
 * compare only its last entries.
 */
#include "components/src/primitives/layer.h"

#include <gtest/gtest.h>

#include "components/src/tests/widget_window.h"
#include "libs/ulvo-gui/canvas.h"
#include "libs/ulvo-gui/div.h"

namespace ulvo_components::primitives::layer {
namespace {

using testing::WidgetWindow;
using ulvo_gui::AnyElement;
using ulvo_gui::App;
using ulvo_gui::Bounds;
using ulvo_gui::div;
using ulvo_gui::ElementId;
using ulvo_gui::Hsla;
using ulvo_gui::px;
using ulvo_gui::Window;

using Order = std::vector<std::string>;

// A 20 × 10 box that notes its name when it paints.
AnyElement recorder(Order* order, std::string name, std::optional<ElementId> id = {}) {
  // Holds a pointer to the caller's list and runs at paint time, so the list must outlive the
  // window; the tests declare it first. The name is copied for the same reason.
  auto paint = [order, name](Bounds, int&, Window&, App&) { order->push_back(name); };
  // The first function's int result is what the paint function receives by reference; neither side
  // uses the value.
  auto box = div().w(px(20)).h(px(10)).child(ulvo_gui::canvas([](Bounds, Window&, App&) { return 0; }, paint).size_full());
  if (id) return AnyElement(std::move(box).id(*id));
  return AnyElement(std::move(box));
}

TEST(Layer, OutsideAnyLayerRaisedContentTakesItsPlaceAndPaintsAboveTheWindow) {
  Order order;
  WidgetWindow w([&](Window&, App&) {
    return AnyElement(div().flex().flex_col()
                          .child(raise_layer("toasts", recorder(&order, "raised", ElementId("content"))))
                          .child(recorder(&order, "sibling", ElementId("sibling"))));
  });
  EXPECT_EQ(w.bounds("content"), (Bounds{{0, 0}, {20, 10}}));
  // Without a layer the raised box keeps its 10 px of the column, so the sibling starts at y = 10.
  EXPECT_EQ(w.bounds("sibling"), (Bounds{{0, 10}, {20, 10}}));
  // Guards the iterator arithmetic below, which needs at least two entries.
  ASSERT_GE(order.size(), 2u);
  // The raised box comes first in the document yet paints last.
  EXPECT_EQ(Order(order.end() - 2, order.end()), (Order{"sibling", "raised"}));
}

TEST(Layer, NestedRaisedContentTakesNoRoomAndLaysOutAgainstTheWindow) {
  WidgetWindow w(
      [&](Window&, App&) {
        return AnyElement(Layer(AnyElement(div().flex().flex_col().p(px(5))
                                               .child(div().id("first").w(px(20)).h(px(10)))
                                               .child(raise_layer("popup", div().id("popup").w_full().h(px(40))))
                                               .child(div().id("second").w(px(20)).h(px(10))))));
      },
      {400, 300});
  // The 5 px of padding plus the 10 px of "first" give y = 15; a popup that took up room would
  // have pushed this to 55.
  EXPECT_EQ(w.bounds("second"), (Bounds{{5, 15}, {20, 10}}));  // as if the raised one were absent
  // At the spot where it landed, as wide as the window.
  EXPECT_EQ(w.bounds("popup"), (Bounds{{5, 5}, {400, 40}}));
}

TEST(Layer, PriorityThenDocumentOrderDecideWhatIsOnTop) {
  Order order;
  // Hues are fractions of a full turn: 0 is red, 1/3 green and 2/3 blue.
  Hsla red{0, 1, 0.5f, 1}, blue{2.0f / 3, 1, 0.5f, 1}, green{1.0f / 3, 1, 0.4f, 1};
  // A 60 px square `left` px from where it was raised, noting its name when it paints.
  auto square = [&](std::string name, Hsla color, float left) {
    auto paint = [&order, name](Bounds, int&, Window&, App&) { order.push_back(name); };
    return div().pl(px(left)).child(div().w(px(60)).h(px(60)).bg(color).child(
        ulvo_gui::canvas([](Bounds, Window&, App&) { return 0; }, paint).size_full()));
  };
  WidgetWindow w([&](Window&, App&) {
    return AnyElement(Layer(AnyElement(div().size_full().bg(Hsla{0, 0, 1, 1})
                                           .child(raise_layer("two", square("two", red, 0)).priority(2))
                                           .child(raise_layer("one", square("one", blue, 0)).priority(1))
                                           .child(raise_layer("one later", square("one later", green, 30)).priority(1))
                                           .child(recorder(&order, "plain")))));
  });
  ASSERT_GE(order.size(), 4u);
  // "two" is declared first but has the highest priority, so it paints last. The pair with
  // priority 1 keeps its document order, and the content that was not raised comes before them
  // all.
  EXPECT_EQ(Order(order.end() - 4, order.end()), (Order{"plain", "one", "one later", "two"}));
  QImage image = w.save("layer-priorities");
  // All three stand at the window's top-left: red (priority 2) covers the others, and the later
  // green covers the blue where they overlap.
  EXPECT_TRUE(testing::near_color(image.pixelColor(10, 30), testing::to_qcolor(red)));
  // Green spans x from 30 to 90 while the red and blue squares end at 60, so at 75 green stands
  // alone against the white background.
  EXPECT_TRUE(testing::near_color(image.pixelColor(75, 30), testing::to_qcolor(green)));
}

TEST(Layer, RaisedInsideRaisedIsCollectedByTheParentsOwnLayer) {
  Order order;
  WidgetWindow w([&](Window&, App&) {
    return AnyElement(Layer(AnyElement(
        div()
            .child(raise_layer("dialog", div().child(recorder(&order, "dialog"))
                                             .child(raise_layer("menu", recorder(&order, "menu")).priority(1)))
                       .priority(1))
            .child(raise_layer("later", recorder(&order, "later sibling")).priority(1)))));
  });
  // The menu belongs to the dialog's layer: above the dialog, below what the outer layer paints
  // after the dialog.
  ASSERT_GE(order.size(), 3u);
  // The dialog and "later" share priority 1 in the outer layer, so document order places them. The
  // menu's priority counts only inside the dialog's layer, which paints as one piece before
  // "later".
  EXPECT_EQ(Order(order.end() - 3, order.end()), (Order{"dialog", "menu", "later sibling"}));
}

TEST(Layer, WithoutRaisedContentItPaintsExactlyItsChild) {
  auto scene = [](bool layered) {
    testing::Build build = [layered](Window&, App&) {
      auto child = div().id("child").m(px(10)).w(px(50)).h(px(30)).bg(Hsla{0.6f, 0.5f, 0.5f, 1});
      return layered ? AnyElement(Layer(AnyElement(std::move(child)))) : AnyElement(std::move(child));
    };
    WidgetWindow w(build, {120, 80});
    EXPECT_EQ(w.bounds("child"), (Bounds{{10, 10}, {50, 30}}));
    // The picture is taken while the window exists and returned by value, so the two windows never
    // need to be open together.
    return w.harness.render();
  };
  // The difference must be exactly zero: wrapping a child in a layer may not change the picture at
  // all.
  EXPECT_EQ(ulvo_gui::testing::image_difference(scene(true), scene(false), 0), 0.0);
}

TEST(Layer, KeysInRaisedContentReachTheElementThatRaisedIt) {
  ulvo_gui::FocusHandle field;
  field.tab_stop(true);
  std::vector<std::string> heard;
  WidgetWindow w([&](Window&, App&) {
    auto menu = div().id("menu").track_focus(field).w(px(80)).h(px(40));
    // The bar never gets focus itself. The key goes to the focused menu and reaches this handler
    // because the bar is the menu's parent in the element tree, although the menu is raised into
    // the layer.
    auto bar = div().id("bar").on_key_down([&](const ulvo_gui::KeyDownEvent& e, ulvo_gui::Propagation&, Window&, App&) {
      heard.push_back(e.keystroke.key);
    }).child(raise_layer("menu-layer", std::move(menu)).priority(1));
    return AnyElement(Layer(AnyElement(div().size_full().child(std::move(bar)))));
  });
  field.focus(w.window());
  // Lets the focus change settle before the key is sent.
  w.harness.run_until_idle();
  w.input.keystrokes("x");
  EXPECT_EQ(heard, (std::vector<std::string>{"x"}));
}

}  // namespace
}  // namespace ulvo_components::primitives::layer
