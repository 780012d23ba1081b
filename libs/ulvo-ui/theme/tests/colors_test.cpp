/*
 * Checks the two steps that turn an Omarchy theme's colour text into an app palette.
 * parse_colors_toml reads the lines into OmarchyColors, refusing the text or skipping single lines
 * with a warning; omarchy_palette then derives the palette, takes missing hues from the built-in
 * one and refuses a theme whose text would be unreadable. Error chains and log messages are
 * compared word for word, so rewording either breaks these tests. The palette tests start from
 * night(), which itself goes through the parser, or parse a text of their own.
 */
#include "libs/ulvo-ui/theme/omarchy/colors.h"

#include <gtest/gtest.h>

#include "components/src/theme/builtin.h"
#include "tests/support/log_capture.h"

namespace ulvo_ui::theme::omarchy::colors {
namespace {

namespace palette = ulvo_components::theme::palette;

// Expected values come from the palette's own hex_color, so they can be compared for equality with
// what the parser and the derivation return.
Color hex(std::uint32_t rgb) { return palette::hex_color(rgb, false); }
// These numbers are white as hue, saturation, lightness and alpha; as red, green, blue and alpha
// they would be blue.
const Color kWhite{0, 0, 1, 1};

// The smallest text that reads, since the parser refuses one without either key. It ends in a
// newline so that a case can append its own lines. The background's channels sum to 26 + 27 + 38 =
// 91, which counts as dark.
constexpr std::string_view kBase = "background = '#1a1b26'\nforeground = '#c0caf5'\n";

struct LinesCase {
  std::string name;
  std::string text;
  // Stands for the presence of the theme's light.mode file; the parser is told of it and does not
  // look for it.
  bool light_marker = false;
  // The error's whole chain, or empty when the file reads.
  std::string error;
};

class ColorsTomlLines : public ::testing::TestWithParam<LinesCase> {};

TEST_P(ColorsTomlLines, ReadOrRefuse) {
  const auto& param = GetParam();
  auto colors = parse_colors_toml(param.text, param.light_marker);
  if (param.error.empty()) {
    ASSERT_TRUE(colors) << colors.error().chain();
  } else {
    // ASSERT ends the case here if the text reads after all, because the next line asks the result
    // for its error.
    ASSERT_FALSE(colors);
    EXPECT_EQ(colors.error().chain(), param.error);
  }
}

// A quoted value ends at its closing quote, so a comment may follow it; in a bare value the
// comment becomes part of the value and spoils it. With both `bg` and `background` present,
// `background` decides although it stands later, and a bad value there is refused instead of
// falling back to `bg`. The case names become test names, so GoogleTest needs them unique and
// alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Table, ColorsTomlLines,
    ::testing::Values(
        LinesCase{"Bare", "background = #1a1b26\nforeground = #c0caf5\n"},
        LinesCase{"CommentAfterQuote", "background = '#1a1b26' # night\nforeground = '#c0caf5'"},
        LinesCase{"CommentInBareValue", "background = #1a1b26 # night\nforeground = #c0caf5\n", false,
                  "key 'background': '#1a1b26 # night' is not #rrggbb"},
        LinesCase{"FirstAliasDecides", "bg = '#000000'\nbackground = 'nope'\nforeground = '#ffffff'\n", false,
                  "key 'background': 'nope' is not #rrggbb"},
        LinesCase{"CaseSensitiveMode", std::string(kBase) + "mode = 'Dark'\n", false,
                  "mode is 'Dark', not dark or light"},
        LinesCase{"EmptyFile", "", false, "'background' is missing"},
        LinesCase{"CapitalKey", "Background = '#1a1b26'\nforeground = '#c0caf5'\n", false, "'background' is missing"},
        LinesCase{"NoForeground", "background = '#1a1b26'\n", false, "'foreground' is missing"},
        LinesCase{"ThreeDigits", std::string(kBase) + "accent = '#f00'\n", false, "key 'accent': '#f00' is not #rrggbb"},
        LinesCase{"Functional", std::string(kBase) + "red = 'rgb(1, 2, 3)'\n", false,
                  "key 'red': 'rgb(1, 2, 3)' is not #rrggbb"},
        LinesCase{"CarriageReturns", "background = #1a1b26\r\nforeground = #c0caf5\r\n"}),
    [](const auto& info) { return info.param.name; });

TEST(ColorsToml, QuotedKeysUpperDigitsAndLastValueWins) {
  auto colors = parse_colors_toml("'background' = '#1A1B26'\nforeground = \"#c0caf5\"\naccent = '#111111'\n"
                                  "accent = '#ff0000\n",
                                  false);
  ASSERT_TRUE(colors) << colors.error().chain();
  EXPECT_EQ(colors->background, hex(0x1a1b26));
  // The second accent wins, and its missing closing quote runs the value to the line's end.
  EXPECT_EQ(colors->accent, hex(0xff0000));
}

// A line with an unsupported character is dropped with a warning and the rest still counts,
// whereas a value of supported characters that is no colour, such as 'rgb(1, 2, 3)' above, refuses
// the whole text. Comments and blank lines are passed over silently.
TEST(ColorsToml, SkippedLinesWarnAndTheRestCounts) {
  ulvo_test::LogCapture log;
  // The mark can stand directly before `red` because 'r' is no hex digit; a key starting with a to
  // f would be swallowed by the \xBF escape.
  auto colors = parse_colors_toml("\xEF\xBB\xBFred = '#cc0000'\n[colors]\n\tgreen = '#00cc00'\nblue = '#0000cc;'\n"
                                  "# a comment\n\n" +
                                      std::string(kBase),
                                  false);
  ASSERT_TRUE(colors) << colors.error().chain();
  EXPECT_FALSE(colors->red);    // the byte-order mark spoils the first key
  EXPECT_FALSE(colors->green);  // a tab stays in the key
  EXPECT_FALSE(colors->blue);
  EXPECT_EQ(log.messages(kLogTarget),
            (std::vector<std::string>{
                "theme: omarchy colors skip '\xEF\xBB\xBFred', its name has unsupported characters",
                "theme: omarchy colors skip '[colors]', its name has unsupported characters",
                "theme: omarchy colors skip '\tgreen', its name has unsupported characters",
                "theme: omarchy colors skip 'blue', its value has unsupported characters",
            }));
}

// Numbered keys feed the named hues: color1 is red, color3 yellow. What the text leaves out is
// derived: bright red is red mixed 0.2 with white, orange is the yellow, the bright foreground is
// the foreground and the selection is the background. Bright green stays unset because there is no
// green to derive it from.
TEST(ColorsToml, DerivedColours) {
  auto colors = parse_colors_toml(std::string(kBase) + "color1 = '#cc0000'\ncolor3 = '#cccc00'\n", false);
  ASSERT_TRUE(colors) << colors.error().chain();
  EXPECT_EQ(colors->red, hex(0xcc0000));
  EXPECT_EQ(colors->bright_red, palette::mix_colors(hex(0xcc0000), kWhite, 0.2f));
  EXPECT_FALSE(colors->bright_green);
  EXPECT_EQ(colors->orange, hex(0xcccc00));
  EXPECT_EQ(colors->bright_foreground, hex(0xc0caf5));
  EXPECT_EQ(colors->selection, hex(0x1a1b26));
  EXPECT_TRUE(colors->is_dark);
}

// An explicit mode beats the marker, and the marker beats the background's brightness. Without
// either, the three channels are summed: 384 is light and 381 is dark, so these two greys pin the
// limit from both sides.
TEST(ColorsToml, Mode) {
  struct Case {
    std::string lines;
    bool light_marker;
    bool dark;
  };
  const std::vector<Case> cases{
      {"background = '#808080'\nforeground = '#000000'\n", false, false},  // 128 × 3 = 384
      {"background = '#7f7f7f'\nforeground = '#000000'\n", false, true},   // 381
      {"background = '#000000'\nforeground = '#ffffff'\n", true, false},   // the marker
      {std::string(kBase) + "mode = ''\ntheme_type = 'light'\n", false, false},
      {"background = '#ffffff'\nforeground = '#000000'\nmode = 'dark'\n", true, true},
  };
  for (const auto& c : cases) {
    auto colors = parse_colors_toml(c.lines, c.light_marker);
    ASSERT_TRUE(colors) << c.lines;
    EXPECT_EQ(colors->is_dark, c.dark) << c.lines;
  }
}

// Dereferences the result unchecked, so kBase must stay a text that parses. Fields other than
// background and foreground are for the tests to set.
OmarchyColors night() {
  auto colors = parse_colors_toml(std::string(kBase), false);
  return *colors;
}

TEST(OmarchyPalette, NightThemeKeepsItsForegroundAndLacksEveryHue) {
  auto derived = omarchy_palette(night());
  ASSERT_TRUE(derived) << derived.error().chain();
  EXPECT_EQ(derived->palette.fg, hex(0xc0caf5));
  // The order is fixed and reaches the user through the log, where the names are joined as they
  // stand.
  EXPECT_EQ(derived->missing_colors,
            (std::vector<std::string_view>{"red", "green", "yellow", "blue", "magenta", "cyan", "accent"}));
  const auto base = ulvo_components::theme::builtin::dark_palette(false);
  // Terminal slot 1 is ANSI red; with no red in the theme it takes the built-in danger colour.
  EXPECT_EQ(derived->palette.terminal[1], base.danger);
  EXPECT_EQ(derived->palette.accent, base.accent);
  EXPECT_EQ(derived->palette.tooltip_fg, hex(0x1a1b26));
  EXPECT_EQ(derived->palette.backdrop, base.backdrop);
  // The extreme is white: the text colours are pushed toward it, never below 4.5 on a surface.
  for (Color surface : {derived->palette.bg, derived->palette.surface, derived->palette.active}) {
    EXPECT_GE(palette::contrast_ratio(derived->palette.fg_muted, surface), 4.5f);
    EXPECT_GE(palette::contrast_ratio(derived->palette.syntax.keyword, surface), 4.5f);
  }
}

TEST(OmarchyPalette, BlueStandsInForTheAccent) {
  OmarchyColors colors = night();
  colors.blue = hex(0x7aa2f7);
  auto derived = omarchy_palette(colors);
  ASSERT_TRUE(derived) << derived.error().chain();
  EXPECT_EQ(derived->palette.accent, hex(0x7aa2f7));
  EXPECT_EQ(std::count(derived->missing_colors.begin(), derived->missing_colors.end(), "accent"), 0);
  EXPECT_EQ(std::count(derived->missing_colors.begin(), derived->missing_colors.end(), "blue"), 0);
}

TEST(OmarchyPalette, FaintForegroundIsPushedUntilItReads) {
  OmarchyColors colors = night();
  // About 1.2:1 on the background #1a1b26, far under the 4.5:1 that text needs, so the derivation
  // has to replace it.
  colors.foreground = hex(0x2a2b36);
  auto derived = omarchy_palette(colors);
  ASSERT_TRUE(derived) << derived.error().chain();
  EXPECT_NE(derived->palette.fg, colors.foreground);
  for (Color surface : {derived->palette.bg, derived->palette.surface, derived->palette.overlay,
                        derived->palette.sunken, derived->palette.hover, derived->palette.active}) {
    EXPECT_GE(palette::contrast_ratio(derived->palette.fg, surface), 4.5f);
  }
}

TEST(OmarchyPalette, MidGreyBackgroundIsRefused) {
  // Black reads 4.43:1 on the background and white only 3.6:1 on its lightest surface: no text
  // colour passes on every surface, so the theme is unusable.
  auto colors = parse_colors_toml("background = '#737373'\nforeground = '#ffffff'\n", false);
  ASSERT_TRUE(colors);
  auto derived = omarchy_palette(*colors);
  ASSERT_FALSE(derived);
  // This is black's figure: a channel of 0x73 has a relative luminance of about 0.171, and (0.171
  // + 0.05) / 0.05 gives 4.43.
  EXPECT_EQ(derived.error().text(), "fg on bg reads 4.43:1, needs 4.5:1");
}

TEST(OmarchyPalette, LightThemeDarkAccentGetsWhiteText) {
  auto colors = parse_colors_toml("background = '#f5f5f5'\nforeground = '#222222'\naccent = '#1a3fa0'\n", false);
  ASSERT_TRUE(colors);
  auto derived = omarchy_palette(*colors);
  ASSERT_TRUE(derived) << derived.error().chain();
  // White reads about 9.3:1 on #1a3fa0 and black about 2.3:1.
  EXPECT_EQ(derived->palette.on_accent, kWhite);
  // The hover shade mixes in the derived text colour, not the file's, because the derivation may
  // have pushed the foreground.
  EXPECT_EQ(derived->palette.accent_hover, palette::mix_colors(hex(0x1a3fa0), derived->palette.fg, 0.12f));
}

}  // namespace
}  // namespace ulvo_ui::theme::omarchy::colors
