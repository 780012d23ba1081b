#include <gtest/gtest.h>

#include <QImage>

#include "libs/ulvo-gui/svg.h"
#include "libs/ulvo-gui/tests/window_fixture.h"
#include "libs/ulvo-gui/text.h"

namespace ulvo_gui {
namespace {

// Rounded bordered boxes with shadows, text in a font registered from bytes, a tinted icon and a
// clipped, scrolled area, rendered and compared loosely with the committed reference (font
// rasterisation differs a little between machines).
TEST(SceneTest, RendersTheTestSceneLikeTheReference) {
  testing::WindowHarness harness;
  auto families = text_system(harness.app()).register_font(testing::test_font_bytes());
  ASSERT_TRUE(families);
  auto assets = std::make_shared<testing::MemoryAssets>();
  assets->add("icons/check.svg",
              "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 24 24'><path d='M4 12l5 5L20 6' "
              "stroke='black' stroke-width='3' fill='none'/></svg>");
  set_asset_source(harness.app(), assets);
  std::string family = families->front();
  Hsla white{0, 0, 1, 1}, ink{0.6f, 0.3f, 0.15f, 1}, accent{0.58f, 0.7f, 0.5f, 1};
  testing::open_fn(harness, [=](Window&, App&) {
    auto row = [&](int i) { return div().h(px(20)).child(text(fmt::format("Row {}", i))); };
    auto scroll = div().id("scroll").w(px(120)).h(px(60)).overflow_hidden().border(px(1)).border_color(ink);
    auto content = div().id("rows").w_full().flex_col().relative().top(px(-15));
    for (int i = 0; i < 6; ++i) content = std::move(content).child(row(i));
    return AnyElement(div().size_full().bg(Hsla{0, 0, 0.96f, 1}).p(px(16)).flex().flex_row().gap(px(16))
                          .font_family(family).text_size(px(14)).text_color(ink)
                          .child(div().id("card").w(px(140)).h(px(80)).p(px(8)).bg(white).rounded(px(10))
                                     .border(px(2)).border_color(accent)
                                     .shadow(BoxShadow{Hsla{0, 0, 0, 0.3f}, {0, 3}, 8, 0})
                                     .child(text("Hello, ulvo")))
                          .child(div().flex_col().gap(px(8))
                                     .child(div().size(px(32)).rounded_full().bg(accent))
                                     .child(svg().id("icon").path("icons/check.svg").size(px(24)).color(ink)))
                          .child(std::move(scroll).child(std::move(content))));
  }, {360, 120});

  QImage image = harness.render();
  // Kept after the test, to look at when the comparison fails.
  std::string saved = ulvo_gui::testing::render_path("ulvo-gui-scene");
  ASSERT_TRUE(image.save(QString::fromStdString(saved)));
  QImage reference(QString(ULVO_GUI_TEST_DATA) + "/scene.png");
  ASSERT_FALSE(reference.isNull()) << "no reference image; this render was saved at " << saved;
  EXPECT_LT(testing::image_difference(image, reference, 48), 0.02) << "see " << saved;

  // The scrolled rows are clipped to their area.
  auto area = harness.bounds("scroll");
  ASSERT_TRUE(area);
  EXPECT_EQ(image.pixelColor(static_cast<int>(area->right()) + 3, static_cast<int>(area->bottom()) + 3),
            image.pixelColor(static_cast<int>(area->right()) + 3, static_cast<int>(area->top()) + 3));
}

}  // namespace
}  // namespace ulvo_gui
