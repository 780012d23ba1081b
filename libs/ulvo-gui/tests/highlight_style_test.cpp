/*
 * Checks how combine lays one partial style over another and how apply_to writes a HighlightStyle
 * onto a TextStyle. Text colours are blended by alpha, while any other part is taken whole from
 * the second style if set there, else from the first. Blended colours are compared with a
 * tolerance, those passed through unchanged exactly.
 */
#include "libs/ulvo-gui/highlight_style.h"

#include <gtest/gtest.h>

namespace ulvo_gui {
namespace {

constexpr Hsla red{0, 1, 0.5f, 1};
constexpr Hsla blue{2.0f / 3.0f, 1, 0.5f, 1};

// Compares as RGBA because converting a blend to HSL and back rounds.
void expect_near(Hsla actual, Hsla expected) {
  Rgba a = actual.to_rgba(), e = expected.to_rgba();
  EXPECT_NEAR(a.r, e.r, 1e-4);
  EXPECT_NEAR(a.g, e.g, 1e-4);
  EXPECT_NEAR(a.b, e.b, 1e-4);
  EXPECT_NEAR(a.a, e.a, 1e-4);
}

TEST(HighlightStyleTest, ALaterTextColourBlendsOverTheEarlierOne) {
  // Half-transparent blue over opaque red: half of each, opaque.
  HighlightStyle combined = combine({.color = red}, {.color = Hsla{blue.h, 1, 0.5f, 0.5f}});
  expect_near(*combined.color, Hsla::from_rgba(Rgba{0.5f, 0, 0.5f, 1}));
  // Two half-transparent colours: alpha 0.75, the later one weighing twice the earlier.
  Hsla two = *combine({.color = Hsla{red.h, 1, 0.5f, 0.5f}}, {.color = Hsla{blue.h, 1, 0.5f, 0.5f}}).color;
  // Alpha is 0.5 + 0.5 * 0.5 = 0.75. Blue contributes 0.5 of that and red 0.25, hence 2/3 and 1/3.
  expect_near(two, Hsla::from_rgba(Rgba{1.0f / 3.0f, 0, 2.0f / 3.0f, 0.75f}));
  // An opaque later colour replaces exactly; a clear one keeps the earlier exactly.
  EXPECT_EQ(*combine({.color = red}, {.color = blue}).color, blue);
  EXPECT_EQ(*combine({.color = red}, {.color = Hsla{0, 0, 0, 0}}).color, red);
}

TEST(HighlightStyleTest, EveryOtherPartComesFromTheLaterStyleWhenItSetsOne) {
  HighlightStyle earlier{.color = red,
                         .background = blue,
                         .weight = weight_bold,
                         .italic = true,
                         .underline = Underline{red, 1, true},
                         .strikethrough = Strikethrough{},
                         .fade = 0.5f};
  EXPECT_EQ(combine(earlier, {}), earlier);
  EXPECT_EQ(combine({}, earlier), earlier);
  // `italic = false` counts as set and overrides true; colour, strikethrough and fade are left
  // unset and come from `earlier`.
  HighlightStyle later{.background = red, .weight = weight_light, .italic = false, .underline = Underline{blue, 2, false}};
  HighlightStyle combined = combine(earlier, later);
  EXPECT_EQ(combined.color, red);
  EXPECT_EQ(combined.background, red);
  EXPECT_EQ(combined.weight, weight_light);
  EXPECT_EQ(combined.italic, false);
  EXPECT_EQ(combined.underline, (Underline{blue, 2, false}));
  EXPECT_EQ(combined.strikethrough, Strikethrough{});
  EXPECT_EQ(combined.fade, 0.5f);
}

TEST(HighlightStyleTest, AppliesItsPartsToATextStyleAndFadesTheColour) {
  TextStyle style;
  style.font = Font{"mono", weight_normal, false};
  HighlightStyle{.color = red, .background = blue, .weight = weight_bold, .italic = true, .fade = 0.25f}.apply_to(style);
  EXPECT_EQ(style.font, (Font{"mono", weight_bold, true}));
  // The fade takes a quarter off the alpha of the colour set in the same call: 1 * (1 - 0.25) =
  // 0.75.
  EXPECT_EQ(style.color, (Hsla{red.h, red.s, red.l, 0.75f}));
  EXPECT_EQ(style.background, blue);
  TextStyle untouched;
  HighlightStyle{}.apply_to(untouched);
  EXPECT_EQ(untouched, TextStyle{});
}

}  // namespace
}  // namespace ulvo_gui
