/*
 * Checks what an image widget draws when it has no picture to show, and the range of its loading
 * pulse. The path of the painted SVG tells the placeholders apart, while the fill and the rounded
 * corner are probed in the rendered picture.
 */
#include "components/src/primitives/image.h"

#include <gtest/gtest.h>

#include "components/src/tests/widget_window.h"

namespace ulvo_components::primitives::image {
namespace {

using testing::WidgetWindow;
using ulvo_gui::AnyElement;
using ulvo_gui::App;
using ulvo_gui::px;
using ulvo_gui::Window;

std::vector<std::string> svg_paths(Window& window) {
  std::vector<std::string> out;
  for (const auto& svg : testing::painted<ulvo_gui::SvgPrimitive>(window)) out.push_back(svg.path);
  return out;
}

TEST(Image, WithoutASourceShowsTheImageIconOnSunkenClippedToTheCallersRadius) {
  WidgetWindow w([](Window&, App&) {
    return AnyElement(ulvo_gui::div().p(px(10)).child(Image("photo").w(px(80)).h(px(60)).rounded(px(12))));
  });
  EXPECT_EQ(svg_paths(w.window()), (std::vector<std::string>{"icons/image.svg"}));
  auto box = w.bounds("photo");
  EXPECT_EQ(box.size, (ulvo_gui::Size{80, 60}));
  QImage image = w.save("image-placeholder");
  auto sunken = testing::to_qcolor(w.palette().sunken);
  // The padding puts the box at (10, 10), so this pixel is 5 px in from its left edge and about
  // halfway down.
  EXPECT_TRUE(testing::near_color(image.pixelColor(15, 40), sunken));
  // The corner's arc has its centre at (22, 22) and a radius of 12; this pixel is about 15 px from
  // that centre, hence clipped. The tolerance of 2 still tells a background close to the sunken
  // colour apart.
  EXPECT_FALSE(testing::near_color(image.pixelColor(11, 11), sunken, 2));  // the rounded corner
}

TEST(Image, AnAssetTheSourceLacksShowsTheFailurePlaceholder) {
  WidgetWindow w([](Window&, App&) {
    return AnyElement(Image("photo").source(ulvo_gui::ImageSource::from_asset("images/none.png")).w(px(40)).h(px(40)));
  });
  EXPECT_EQ(svg_paths(w.window()), (std::vector<std::string>{"icons/image-off.svg"}));
}

TEST(Image, TheLoadingPulseStaysBetweenItsBounds) {
  // The pulse starts midway between 0.55 and 1.0, peaks at a quarter of the cycle and is lowest at
  // three quarters.
  EXPECT_NEAR(loading_pulse(0), 0.775, 1e-5);
  EXPECT_NEAR(loading_pulse(0.25f), 1.0, 1e-5);
  EXPECT_NEAR(loading_pulse(0.75f), 0.55, 1e-5);
}

}  // namespace
}  // namespace ulvo_components::primitives::image
