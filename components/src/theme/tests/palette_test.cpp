/*
 * Pins the palette helpers to worked numbers: reading hex seeds, mixing, compositing, contrast,
 * lookup by name and blending whole palettes. Seeds go through `hex_color`, and results are read
 * either as hue, saturation and lightness or, after `to_rgba`, as channels. Exact equality is
 * asked where a helper must hand an input back untouched, and a tolerance where arithmetic may
 * round. The tests share no state, so their order does not matter.
 */
#include "components/src/theme/palette.h"

#include <cstring>

#include <gtest/gtest.h>

namespace ulvo_components::theme::palette {
namespace {

Color hsla(float h, float s, float l, float a) { return Color{h, s, l, a}; }

// Stricter than a float comparison: 0.0 and -0.0 count as different here, and a change in the last
// bit is caught.
bool same_bits(Color a, Color b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(HexColor, OpaqueAndTranslucentSeeds) {
  Color white = hex_color("ffffff");
  EXPECT_EQ(white, hsla(0, 0, 1, 1));
  Color black = hex_color("000000f8");
  EXPECT_EQ(black.l, 0);
  EXPECT_FLOAT_EQ(black.a, 248.0f / 255.0f);
  // The last two digits are alpha: 0x33 is 51, and 51 / 255 = 0.2. With six digits, as in the next
  // line, alpha is 1.
  EXPECT_FLOAT_EQ(hex_color("3772bb33").a, 0.2f);
  EXPECT_EQ(hex_color("181613").a, 1.0f);
  EXPECT_EQ(hex_color(0x3772bb33, true), hex_color("3772bb33"));
}

TEST(HexColor, HueOfThePrimaries) {
  EXPECT_FLOAT_EQ(hex_color("ff0000").h, 0.0f);
  EXPECT_FLOAT_EQ(hex_color("00ff00").h, 1.0f / 3.0f);
  EXPECT_FLOAT_EQ(hex_color("0000ff").h, 2.0f / 3.0f);
  // Red-dominant with blue above green: the negative remainder wraps to just below a full turn.
  EXPECT_NEAR(hex_color("ff0080").h, 0.9163f, 1e-3);
}

TEST(MixColors, EndsAreExactAndTClamps) {
  // A colour whose trip through RGB and back is not bit-exact must still come back unchanged.
  Color odd = hsla(0.123456f, 0.654321f, 0.333333f, 0.7f);
  Color other = hex_color("69a1e84d");
  for (float t : {0.0f, -1.0f}) EXPECT_TRUE(same_bits(mix_colors(odd, other, t), odd));
  // The operands are swapped so that `odd` now sits at the far end; a `t` of 2 must act as 1.
  for (float t : {1.0f, 2.0f}) EXPECT_TRUE(same_bits(mix_colors(other, odd, t), odd));
}

TEST(MixColors, InterpolatesInRgb) {
  Color grey = mix_colors(hex_color("000000"), hex_color("ffffff"), 0.5f);
  EXPECT_FLOAT_EQ(grey.l, 0.5f);
  // Equal channels have no hue or saturation, so both must be exactly 0 and not rounding noise.
  EXPECT_EQ(grey.s, 0.0f);
  EXPECT_EQ(grey.h, 0.0f);
  // Same red, green and blue with alpha 1 and 0, so only alpha has a distance to cover.
  Color half = mix_colors(hex_color("ba3e38"), hex_color("ba3e3800"), 0.5f);
  EXPECT_FLOAT_EQ(half.a, 0.5f);
  // Red to blue passes through purple in RGB, not through green around the hue circle.
  ulvo_gui::Rgba mid = mix_colors(hex_color("ff0000"), hex_color("0000ff"), 0.5f).to_rgba();
  EXPECT_NEAR(mid.r, 0.5f, 1e-6);
  EXPECT_NEAR(mid.g, 0.0f, 1e-6);
  EXPECT_NEAR(mid.b, 0.5f, 1e-6);
}

TEST(CompositeOver, UsesTheColoursAlphaOnly) {
  Color bg = hex_color("fcfaf780");  // the background's own alpha is not used
  Color clear = composite_over(hex_color("3772bb00"), bg);
  // At alpha 0 the background's hue, saturation and lightness come back exactly, but the result is
  // opaque although `bg` has alpha 0x80.
  EXPECT_EQ(clear, (Color{bg.h, bg.s, bg.l, 1.0f}));
  Color solid = hex_color("3772bb");
  EXPECT_EQ(composite_over(solid, bg), solid);
  ulvo_gui::Rgba half = composite_over(hex_color("00000080"), hex_color("ffffff")).to_rgba();
  // Black at alpha 128 / 255 over white leaves 1 - 0.502 = 0.498 of each channel.
  EXPECT_NEAR(half.r, 1 - 128.0f / 255.0f, 1e-5);
  EXPECT_EQ(half.a, 1.0f);
}

TEST(ContrastRatio, TheWcagCases) {
  Color black = hex_color("000000");
  Color white = hex_color("ffffff");
  // (1 + 0.05) / (0 + 0.05) = 21, the largest ratio there is. The swapped call must agree, since
  // the lighter colour is the numerator whichever comes first.
  EXPECT_FLOAT_EQ(contrast_ratio(black, white), 21.0f);
  EXPECT_FLOAT_EQ(contrast_ratio(white, black), 21.0f);
  EXPECT_FLOAT_EQ(contrast_ratio(hex_color("3772bb"), hex_color("3772bb")), 1.0f);
  EXPECT_FLOAT_EQ(contrast_ratio(hex_color("3772bb"), hex_color("3772bb33")), 1.0f);
  // Mid grey on white, a well-known figure: about 3.95.
  EXPECT_NEAR(contrast_ratio(hex_color("808080"), white), 3.95f, 0.01f);
}

TEST(PaletteColor, LooksUpRolesByExactName) {
  Palette palette{};
  palette.fg_muted = hex_color("605d5a");
  EXPECT_EQ(palette_color(palette, "fg_muted"), palette.fg_muted);
  EXPECT_EQ(role_names().size(), 36u);
  EXPECT_EQ(role_names()[9], "fg_muted");
  palette.syntax.operator_ = hex_color("605d5a");
  // The lookup name has no trailing underscore; the field needs one because `operator` is a C++
  // keyword.
  EXPECT_EQ(syntax_color(palette.syntax, "operator"), palette.syntax.operator_);
  EXPECT_EQ(syntax_names().size(), 13u);
}

TEST(PaletteColorDeathTest, UnknownNamesStopTheProgram) {
  Palette palette{};
  EXPECT_DEATH(palette_color(palette, "keyword"), "no Palette color keyword");
  // Lookup is case-sensitive, so a capital letter is enough to miss.
  EXPECT_DEATH(palette_color(palette, "Bg"), "no Palette color Bg");
  EXPECT_DEATH(syntax_color(palette.syntax, "bg"), "no Syntax color bg");
}

TEST(LerpPalette, MixesEveryColourInPlace) {
  Palette from{};
  Palette to{};
  from.terminal[15] = hex_color("000000");
  to.terminal[15] = hex_color("ffffff");
  from.categorical[7] = hex_color("000000");
  to.categorical[7] = hex_color("ffffff");
  from.ink = hex_color("000000");
  to.ink = hex_color("ffffff");
  from.syntax.variable = hex_color("000000");
  to.syntax.variable = hex_color("ffffff");
  // Both palettes start out value-initialised and differ only in the four colours set above: one
  // slot in each array, one direct field and one in the nested syntax group.
  Palette mid = lerp_palette(from, to, 0.5f);
  EXPECT_FLOAT_EQ(mid.terminal[15].l, 0.5f);
  EXPECT_FLOAT_EQ(mid.categorical[7].l, 0.5f);
  EXPECT_FLOAT_EQ(mid.ink.l, 0.5f);
  EXPECT_FLOAT_EQ(mid.syntax.variable.l, 0.5f);
  EXPECT_EQ(lerp_palette(from, to, 1.0f), to);
  EXPECT_EQ(lerp_palette(from, to, 0.0f), from);
}

}  // namespace
}  // namespace ulvo_components::theme::palette
