/*
 * Checks the built-in palettes against a second, handwritten copy of their seeds. `seed_of` turns
 * a finished colour back into text, and `expect_seeds` compares a whole palette with the tables,
 * fetching roles and syntax colours by name. The tests cover both plain palettes and the alternate
 * categorical sets, then a few exact relations between colours, and last which roles high contrast
 * replaces. A deliberate change of a seed has to be made both here and in the built-in tables.
 */
#include "components/src/theme/builtin.h"

#include <cmath>
#include <cstring>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace ulvo_components::theme::builtin {
namespace {

using palette::Color;
using palette::Palette;

// The colour back as its seed: each channel taken to the nearest byte.
std::string seed_of(Color color) {
  ulvo_gui::Rgba rgb = color.to_rgba();
  // Rounding to the nearest byte absorbs the small float error of the trip through HSL; truncation
  // could turn 0x33 into 0x32 when the channel comes back slightly below 51 / 255.
  auto byte = [](float v) { return static_cast<unsigned>(std::lround(v * 255.0f)); };
  std::string text = fmt::format("{:02x}{:02x}{:02x}", byte(rgb.r), byte(rgb.g), byte(rgb.b));
  // Opaque colours give six digits and the others eight, the same two forms the tables use. A
  // colour that wrongly gained or lost its alpha therefore differs in length as well.
  if (rgb.a != 1.0f) text += fmt::format("{:02x}", byte(rgb.a));
  return text;
}

// The expected text of one role in both modes, found by name and not by position.
struct RoleSeeds {
  const char* role;
  const char* light;
  const char* dark;
};

// Because rows are matched by name, this also tests the index that `build` uses for a role. Light
// `surface` and `overlay` are both ffffff, but the dark column tells them apart: 2c2c2c and
// 323232.
constexpr RoleSeeds kRoles[] = {
    {"bg", "fcfaf7", "252525"},
    {"surface", "ffffff", "2c2c2c"},
    {"sunken", "f6f4f1", "202020"},
    {"overlay", "ffffff", "323232"},
    {"hover", "f2f0ed", "383838"},
    {"active", "e9e7e5", "3f3f3f"},
    {"border", "e1dfdd", "3f3f3f"},
    {"border_strong", "cccac8", "555555"},
    {"fg", "181613", "f3f1f0"},
    {"fg_muted", "605d5a", "c4c2c0"},
    {"fg_subtle", "696764", "acaaa8"},
    {"fg_disabled", "acaaa8", "5c5a58"},
    {"accent", "181613", "f3f1f0"},
    {"accent_hover", "302d2b", "d9d7d5"},
    {"on_accent", "fcfaf7", "252525"},
    {"on_media", "ffffff", "ffffff"},
    {"focus", "3772bb", "69a1e8"},
    {"link", "2863ab", "7eb1f3"},
    {"selection", "3772bb33", "69a1e84d"},
    {"success", "267b4c", "6bbc89"},
    {"warning", "a25f12", "e8b45e"},
    {"danger", "ba3e38", "e5756e"},
    {"info", "2e69b2", "77abec"},
    {"success_subtle", "e7f9ec", "182c1f"},
    {"warning_subtle", "fef2dd", "342611"},
    {"danger_subtle", "ffefec", "3a1d1b"},
    {"info_subtle", "ebf4ff", "19273a"},
    {"backdrop", "18161352", "00000080"},
    {"media_backdrop", "0e0d0bf8", "000000f8"},
    {"shimmer", "ffffffb3", "ffffff10"},
    {"glass", "fcfaf7b8", "252525b8"},
    {"shadow", "181613", "000000"},
    {"tooltip_bg", "181613", "4a4a4a"},
    {"tooltip_fg", "fcfaf7", "f3f1f0"},
    {"paper", "ffffff", "f3f1f0"},
    {"ink", "181613", "181613"},
};

constexpr const char* kTerminalLight[16] = {"181613", "a34942", "287c42", "8c5f00", "346aac", "875093",
                                            "007c84", "acaaa8", "605d5a", "bd6158", "439458", "a57710",
                                            "4c82c6", "a067ac", "00959c", "cccac8"};
constexpr const char* kTerminalDark[16] = {"3f3f3f", "e1897f", "6fb880", "c99d4e", "74a7e8", "c38ecf",
                                           "35b9c0", "afadab", "5c5a58", "fda297", "89d298", "e3b667",
                                           "8dc1ff", "dda7ea", "56d3da", "f3f1f0"};
constexpr const char* kCategoricalLight[8] = {"5182c1", "009589", "aa732b", "b8636b",
                                              "8572bb", "539156", "b66946", "138db1"};
constexpr const char* kCategoricalDark[8] = {"79a7e2", "4eb9ad", "cd995c", "dc8a90",
                                             "a998dd", "7cb57d", "d9906f", "56b2d4"};
constexpr const char* kAlternateLight[8] = {"0240b1", "08a399", "cd8017", "844954",
                                            "a276e3", "184606", "b84f10", "20789d"};
constexpr const char* kAlternateDark[8] = {"3471e3", "57b6b2", "f6a537", "de545a",
                                           "9d8dec", "c4ecb7", "ffd93d", "52dafe"};
constexpr const char* kSyntaxLight[13] = {"714ca6", "317a45", "a3591b", "696764", "2863ab",
                                          "1e7777", "aa5529", "a14759", "a14759", "9f5d12",
                                          "605d5a", "605d5a", "181613"};
constexpr const char* kSyntaxDark[13] = {"bba3e8", "8ac596", "eaab78", "acaaa8", "85b6e9",
                                         "84c9c8", "eda382", "e29fa9", "e29fa9", "e1b671",
                                         "afadab", "afadab", "f3f1f0"};

// The flag picks the expected column and must match the mode of the palette passed in. `EXPECT_EQ`
// lets the loops run on after a mismatch, and the streamed role, index or name says which colour
// failed.
void expect_seeds(const Palette& built, bool light) {
  for (const auto& row : kRoles)
    EXPECT_EQ(seed_of(palette::palette_color(built, row.role)), light ? row.light : row.dark)
        << row.role;
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ(seed_of(built.terminal[i]), (light ? kTerminalLight : kTerminalDark)[i]) << i;
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(seed_of(built.categorical[i]), (light ? kCategoricalLight : kCategoricalDark)[i]) << i;
  // The expected syntax seeds are listed in the order of `syntax_names`, so index i must mean the
  // same colour in both.
  auto names = palette::syntax_names();
  for (int i = 0; i < 13; ++i)
    EXPECT_EQ(seed_of(palette::syntax_color(built.syntax, names[i])),
              (light ? kSyntaxLight : kSyntaxDark)[i])
        << names[i];
}

TEST(BuiltinPalettes, EveryColourRoundTripsToItsSeed) {
  expect_seeds(light_palette(false), true);
  expect_seeds(dark_palette(false), false);
  // A built palette does not contain the alternate sets, so they are derived here in the way
  // `theme_target_palette` does it.
  auto alternate = palette::derive_categorical_colors(light_alternate_categorical());
  for (int i = 0; i < 8; ++i) EXPECT_EQ(seed_of(alternate[i]), kAlternateLight[i]);
  alternate = palette::derive_categorical_colors(dark_alternate_categorical());
  for (int i = 0; i < 8; ++i) EXPECT_EQ(seed_of(alternate[i]), kAlternateDark[i]);
}

TEST(BuiltinPalettes, NotableValues) {
  Palette light = light_palette(false);
  // HSL lightness is the mean of the largest and smallest channel: for fcfaf7 that is (252 + 247)
  // / 2 / 255, about 0.978, which lies within the tolerance.
  EXPECT_NEAR(light.bg.l, 0.98f, 0.005f);
  EXPECT_EQ(light.bg.a, 1.0f);
  // The last byte of an eight-digit seed is the alpha: 0x33 is 51, and 51 / 255 = 0.2.
  EXPECT_FLOAT_EQ(light.selection.a, 0x33 / 255.0f);
  EXPECT_FLOAT_EQ(light.backdrop.a, 0x52 / 255.0f);
  Palette dark = dark_palette(false);
  // Exact equality holds for these pairs because equal seeds go through the same conversion:
  // ffffff for `on_media`, 181613 for `ink` and 3f3f3f for the dark `border` and `active`.
  EXPECT_EQ(light.on_media, dark.on_media);
  EXPECT_EQ(light.ink, dark.ink);
  EXPECT_EQ(dark.border, dark.active);
}

TEST(BuiltinPalettes, HighContrastChangesExactlyFiveColours) {
  // One mode built without and with high contrast, and the four seeds expected in the second.
  // Glass has no seed here, as it is compared with the background instead.
  struct Case {
    Palette plain;
    Palette strong;
    const char* fg_muted;
    const char* fg_subtle;
    const char* border;
    const char* border_strong;
  };
  Case cases[] = {
      {light_palette(false), light_palette(true), "44423f", "575552", "a6a4a2", "82807d"},
      {dark_palette(false), dark_palette(true), "cfcdcb", "afadab", "6a6966", "858380"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> changed;
    // Collects the name of each role that differs, so a role that changes unexpectedly fails the
    // test just like one that fails to change.
    for (auto role : palette::role_names())
      if (palette::palette_color(c.plain, role) != palette::palette_color(c.strong, role))
        changed.emplace_back(role);
    // The order matters: names arrive in field order, which puts the borders before the foreground
    // roles.
    EXPECT_EQ(changed, (std::vector<std::string>{"border", "border_strong", "fg_muted", "fg_subtle",
                                                 "glass"}));
    // `role_names` does not list these three groups, so the loop above cannot notice a change in
    // them.
    EXPECT_EQ(c.plain.terminal, c.strong.terminal);
    EXPECT_EQ(c.plain.categorical, c.strong.categorical);
    EXPECT_EQ(c.plain.syntax, c.strong.syntax);
    EXPECT_EQ(seed_of(c.strong.fg_muted), c.fg_muted);
    EXPECT_EQ(seed_of(c.strong.fg_subtle), c.fg_subtle);
    EXPECT_EQ(seed_of(c.strong.border), c.border);
    EXPECT_EQ(seed_of(c.strong.border_strong), c.border_strong);
    // Glass must be a plain copy of the background, down to the bytes and including its alpha,
    // which is stricter than a comparison of rounded seeds.
    EXPECT_EQ(std::memcmp(&c.strong.glass, &c.strong.bg, sizeof(Color)), 0);
  }
}

}  // namespace
}  // namespace ulvo_components::theme::builtin
