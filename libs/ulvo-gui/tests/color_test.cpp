/*
 * Checks the conversion between Rgba and Hsla in both directions, including greys and lightness
 * outside 0 to 1.
 */
#include "libs/ulvo-gui/color.h"

#include <gtest/gtest.h>

namespace ulvo_gui {
namespace {

// Colour channels go through float arithmetic and get a tolerance; alpha is only passed along and
// must match exactly.
void expect_rgba(Rgba actual, Rgba expected) {
  EXPECT_NEAR(actual.r, expected.r, 1e-6);
  EXPECT_NEAR(actual.g, expected.g, 1e-6);
  EXPECT_NEAR(actual.b, expected.b, 1e-6);
  EXPECT_EQ(actual.a, expected.a);
}

TEST(Color, EverySectorOfTheHueCircleRoundTrips) {
  Rgba corners[] = {{1, 0, 0, 1},   {1, 1, 0, 1},   {0, 1, 0, 1},   {0, 1, 1, 1},
                    {0, 0, 1, 1},   {1, 0, 1, 1},   {1, 0, 0.5f, 1}, {0.2f, 0.4f, 0.6f, 0.5f},
                    {0.5f, 0.5f, 0.5f, 1}, {0, 0, 0, 0}, {1, 1, 1, 1}};
  for (Rgba rgba : corners) expect_rgba(Hsla::from_rgba(rgba).to_rgba(), rgba);
  // Hue is a fraction of the full circle: blue at 240 of 360 degrees is 2/3, yellow at 60 is 1/6.
  EXPECT_FLOAT_EQ(Hsla::from_rgba({0, 0, 1, 1}).h, 2.0f / 3.0f);
  EXPECT_FLOAT_EQ(Hsla::from_rgba({1, 1, 0, 1}).h, 1.0f / 6.0f);
}

TEST(Color, GreysHaveNoHueAndChannelsClamp) {
  Hsla grey = Hsla::from_rgba({0.25f, 0.25f, 0.25f, 0.3f});
  EXPECT_EQ(grey.h, 0);
  EXPECT_EQ(grey.s, 0);
  EXPECT_EQ(grey.a, 0.3f);
  // Lightness 1.5 ends as white and -0.5 as black, whatever the hue, and alpha 0.2 stays
  // untouched.
  expect_rgba(Hsla{0, 1, 1.5f, 1}.to_rgba(), Rgba{1, 1, 1, 1});
  expect_rgba(Hsla{0.5f, 1, -0.5f, 0.2f}.to_rgba(), Rgba{0, 0, 0, 0.2f});
}

}  // namespace
}  // namespace ulvo_gui
