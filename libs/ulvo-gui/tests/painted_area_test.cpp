#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "libs/ulvo-gui/testing/simulated_input.h"
#include "libs/ulvo-gui/tests/window_fixture.h"
#include "libs/ulvo-gui/text.h"

namespace ulvo_gui {
namespace {

using testing::FnView;
using testing::WindowHarness;

int quads_of(const Scene& scene, Hsla color) {
  int count = 0;
  for (const Primitive& primitive : scene.primitives) {
    auto* quad = std::get_if<Quad>(&primitive.shape);
    if (quad && quad->background == color) ++count;
  }
  return count;
}

template <class Shape>
int count_of(const Scene& scene) {
  int count = 0;
  for (const Primitive& primitive : scene.primitives) count += std::holds_alternative<Shape>(primitive.shape) ? 1 : 0;
  return count;
}

// Boxes that clip, 100 px square: of ten 40 px rows only the three that show are painted; a row
// out of view still paints when its shadow or its text (a word wider than its box) reaches in.
TEST(PaintedAreaTest, AClippingBoxPaintsOnlyWhatReachesIntoIt) {
  WindowHarness harness;
  auto families = text_system(harness.app()).register_font(testing::test_font_bytes());
  ASSERT_TRUE(families);
  const Hsla row{0.3f, 0.5f, 0.5f, 1}, shadowed{0.6f, 0.5f, 0.5f, 1};
  enum class Case { Rows, Shadow, WideWord };
  Case shown = Case::Rows;
  Entity<FnView> view;
  Window& window = testing::open_fn(
      harness,
      [&](Window&, App&) {
        auto box = div().w(px(100)).h(px(100)).overflow_hidden().flex_col().relative();
        switch (shown) {
          case Case::Rows:
            for (int i = 0; i < 10; ++i) box = std::move(box).child(div().flex_none().h(px(40)).bg(row));
            break;
          case Case::Shadow:
            box = std::move(box)
                      .child(div().flex_none().h(px(120)))
                      .child(div().flex_none().h(px(20)).bg(shadowed).shadow(BoxShadow{row, {0, -40}, 2, 0}));
            break;
          case Case::WideWord:
            box = std::move(box).child(div().absolute().top(px(10)).left(px(-280)).w(px(50)).flex_col().child(
                text(std::string(40, 'w'))));
            break;
        }
        return AnyElement(div().size_full().font_family(families->front()).text_size(px(12)).child(std::move(box)));
      },
      {200, 200}, &view);
  auto show = [&](Case next) {
    shown = next;
    view.update(harness.app(), [](FnView&, Context<FnView>& cx) { cx.notify(); });
    harness.run_until_idle();
  };

  EXPECT_EQ(quads_of(window.scene(), row), 3);
  show(Case::Shadow);
  EXPECT_EQ(count_of<Shadow>(window.scene()), 1);
  EXPECT_EQ(quads_of(window.scene(), shadowed), 1);
  show(Case::WideWord);
  EXPECT_GE(count_of<GlyphsPrimitive>(window.scene()), 1);
}

// A hover callback runs while the element paints, so an element that has one is painted out of
// view too: moved out under a still pointer, it still hears that the pointer left.
TEST(PaintedAreaTest, AnElementWithAHoverCallbackHearsTheLeaveOutOfView) {
  WindowHarness harness;
  float shift = 0;
  std::vector<std::string> hover;
  Entity<FnView> view;
  testing::open_fn(
      harness,
      [&](Window&, App&) {
        return AnyElement(div().w(px(100)).h(px(100)).overflow_hidden().flex_col()
                              .child(div().flex_none().h(px(shift)))
                              .child(div().id("hovered").flex_none().h(px(50)).on_hover(
                                  [&](bool on, Window&, App&) { hover.push_back(on ? "enter" : "leave"); })));
      },
      {200, 200}, &view);
  testing::SimulatedInput input(harness);
  input.mouse_move({25, 25});
  EXPECT_EQ(hover, (std::vector<std::string>{"enter"}));
  shift = 300;
  view.update(harness.app(), [](FnView&, Context<FnView>& cx) { cx.notify(); });
  harness.run_until_idle();
  EXPECT_EQ(hover, (std::vector<std::string>{"enter", "leave"}));
}

}  // namespace
}  // namespace ulvo_gui
