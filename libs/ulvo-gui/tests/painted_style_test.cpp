// What text and icons take from their styles at paint time: the text colour and lines as hover
// styles refine them.
#include <gtest/gtest.h>

#include "libs/ulvo-gui/svg.h"
#include "libs/ulvo-gui/testing/simulated_input.h"
#include "libs/ulvo-gui/tests/window_fixture.h"

namespace ulvo_gui {
namespace {

// Copies the primitives of one type out of the current scene, in scene order. The copies do not
// follow later frames, so call it again after input. at(0) on the result throws if nothing of that
// type was painted.
template <class P>
std::vector<P> painted(Window& window) {
  std::vector<P> out;
  for (const auto& primitive : window.scene().primitives)
    if (auto* p = std::get_if<P>(&primitive.shape)) out.push_back(*p);
  return out;
}

TEST(PaintedStyleTest, AnUntintedSvgTakesTheTextColourAsPainted) {
  testing::WindowHarness harness;
  Hsla rest{0, 0, 0.2f, 1}, hovered{0.6f, 1, 0.5f, 1};
  testing::open_fn(harness, [&](Window&, App&) {
    return AnyElement(div().id("row").w(px(100)).h(px(40)).text_color(rest)
                          .hover([&](StyleRefinement s) { return std::move(s).text_color(hovered); })
                          .child(svg().path("icons/star.svg").size(px(16))));
  });
  // The icon sets no colour of its own, so the colour must come from the row around it.
  EXPECT_EQ(painted<SvgPrimitive>(harness.window()).at(0).color, rest);
  testing::SimulatedInput input(harness);
  // The point is inside the 100 by 40 row but beyond the 16 px icon, so it is the row's hover
  // style that recolours the icon.
  input.mouse_move(Point{50, 20});
  EXPECT_EQ(painted<SvgPrimitive>(harness.window()).at(0).color, hovered);
}

TEST(PaintedStyleTest, AGroupHoverBringsBackAnElementThatRestsFadedOut) {
  testing::WindowHarness harness;
  Hsla red{0, 1, 0.5f, 1};
  testing::open_fn(harness, [&](Window&, App&) {
    return AnyElement(div().id("row").group("row").w(px(100)).h(px(40))
                          .child(div().id("close").w(px(20)).h(px(20)).bg(red).opacity(0)
                                     .group_hover("row", [](StyleRefinement s) { return std::move(s).opacity(1); })));
  });
  // Pixel (10, 10) lies in the 20 px red square, which paints nothing visible at opacity 0.
  EXPECT_NE(harness.render().pixelColor(10, 10), QColor(255, 0, 0));
  testing::SimulatedInput input(harness);
  // The pointer is in the row but outside the square, so only the group's hover can bring the
  // square back.
  input.mouse_move(Point{80, 30});
  EXPECT_EQ(harness.render().pixelColor(10, 10), QColor(255, 0, 0));
}

TEST(PaintedStyleTest, TextTakesItsParentsHoverColourAndUnderlineUnlessARunSetsItsOwn) {
  testing::WindowHarness harness;
  auto families = text_system(harness.app()).register_font(testing::test_font_bytes());
  ASSERT_TRUE(families) << families.error().chain();
  Hsla rest{0, 0, 0.2f, 1}, hovered{0.6f, 1, 0.5f, 1}, own{0.1f, 1, 0.5f, 1};
  // Only the colour is set here, so the other text properties of this run still come from the
  // parent. The two run lengths, 5 and 4, cover the nine characters of "read more".
  TextStyleRefinement marked;
  marked.color = own;
  testing::open_fn(harness, [&](Window&, App&) {
    return AnyElement(div().id("link").w(px(200)).h(px(40)).font_family(families->front()).text_color(rest)
                          .hover([&](StyleRefinement s) { return std::move(s).text_color(hovered).underline(Underline{}); })
                          .child(styled_text("read more", {StyledRun{5, {}}, StyledRun{4, marked}})));
  });
  // Reads the scene anew on each call, so the same lambda serves before and after the hover.
  auto runs = [&] { return painted<GlyphsPrimitive>(harness.window()).at(0).runs; };
  EXPECT_EQ(runs().at(0).color, rest);
  EXPECT_FALSE(runs().at(0).underline);
  testing::SimulatedInput input(harness);
  input.mouse_move(Point{50, 20});
  EXPECT_EQ(runs().at(0).color, hovered);
  EXPECT_TRUE(runs().at(0).underline);
  // The run's own colour beats the parent's hover colour, but it sets no underline, so it takes
  // the one that the hover adds.
  EXPECT_EQ(runs().at(1).color, own);
  EXPECT_TRUE(runs().at(1).underline);
}

}  // namespace
}  // namespace ulvo_gui
