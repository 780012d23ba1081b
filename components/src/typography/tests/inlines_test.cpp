/*
 * Checks how a shortcut becomes drawn keycaps, first as data and then in a window. The data tests
 * split a KbdCombo into one group per keystroke and compute the cap style from a theme alone. The
 * window test needs init_library to run before the window opens. It then measures elements by id,
 * samples rendered pixels against the theme palette, and measures again after the theme changes.
 */
#include "components/src/typography/inlines.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include "components/src/init.h"
#include "libs/ulvo-gui/testing/window_harness.h"
#include "libs/ulvo-gui/tests/window_fixture.h"

namespace ulvo_components::typography::inlines {
namespace {

using Labels = std::vector<std::string>;

Labels labels(const std::vector<KbdPiece>& pieces) {
  Labels out;
  for (const auto& piece : pieces) out.push_back(piece.label);
  return out;
}

TEST(KbdCombo, CapsWithSeparatorsInTheWordStylesOnly) {
  // "secondary" depends on the style: it becomes Ctrl in the Linux style and ⌘ in the symbol
  // style.
  KbdCombo redo("secondary-shift-z");
  auto linux = redo.groups(keys::kLinuxStyle);
  // An assertion, not an expectation, because the lines below index the first group.
  ASSERT_EQ(linux.size(), 1u);
  EXPECT_EQ(labels(linux[0]), (Labels{"Ctrl", "+", "Shift", "+", "Z"}));
  // A "+" is a piece of its own, so three caps make five pieces and the odd indexes are
  // separators.
  EXPECT_TRUE(linux[0][1].separator);
  EXPECT_FALSE(linux[0][0].separator);
  auto symbol = redo.groups(keys::kSymbolStyle);
  EXPECT_EQ(labels(symbol[0]), (Labels{"⇧", "⌘", "Z"}));
}

TEST(KbdCombo, AChordIsOneGroupPerKeystroke) {
  // The two keystrokes are parted by an em space between plain spaces, and the run counts as one
  // break.
  auto groups = KbdCombo("ctrl-k \u2003 ctrl-s").groups(keys::kLinuxStyle);
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(labels(groups[0]), (Labels{"Ctrl", "+", "K"}));
  EXPECT_EQ(labels(groups[1]), (Labels{"Ctrl", "+", "S"}));
  EXPECT_EQ(split_white_space("  a\tb\u00a0c "), (std::vector<std::string_view>{"a", "b", "c"}));
}

TEST(Keycap, SizedAndColouredByTheTheme) {
  theme::Theme theme;
  theme.text_scale = 2.0f;
  theme.radius_scale = 0.5f;
  KeycapStyle cap = keycap_style(theme);
  // Sizes are in rem of 16 px: 11 px at text scale 2 is 22 px, or 1.375 rem, and the least width
  // is 1.8 times that, 2.475 rem.
  EXPECT_FLOAT_EQ(cap.text_size, 22.0f / 16.0f);
  EXPECT_FLOAT_EQ(cap.min_width, 1.8f * 22.0f / 16.0f);
  EXPECT_FLOAT_EQ(cap.radius, 0.125f);
  EXPECT_EQ(cap.border_px_bottom, 2);
  EXPECT_EQ(cap.text, theme.palette.fg_muted);
  EXPECT_EQ(cap.fill, theme.palette.surface);
  EXPECT_EQ(cap.border, theme.palette.border_strong);
}

}  // namespace
}  // namespace ulvo_components::typography::inlines

namespace ulvo_components::typography::inlines {
namespace {

using ulvo_gui::AnyElement;
using ulvo_gui::ElementId;
using ulvo_gui::px;

// The library made ready in an offscreen app: the embedded fonts and the theme.
void init_library(ulvo_gui::App& app) {
  ulvo_gui::set_asset_source(app, std::make_shared<Assets>());
  auto status = components_init(app);
  ASSERT_TRUE(status.ok()) << status.error().chain();
}

QColor rgb(theme::palette::Color color) {
  auto c = color.to_rgba();
  return QColor::fromRgbF(c.r, c.g, c.b);
}

// Allows 3 steps of 255 per channel for rounding: 100 matches 103 but not 104. Alpha is not
// compared.
bool close(QColor a, QColor b) {
  return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 &&
         std::abs(a.blue() - b.blue()) <= 3;
}

TEST(KbdComboElement, GroupsCapsAndGapsInAWindow) {
  ulvo_gui::testing::WindowHarness harness;
  init_library(harness.app());
  ulvo_gui::testing::open_fn(harness, [](ulvo_gui::Window&, ulvo_gui::App&) {
    return AnyElement(ulvo_gui::div().size_full().bg(ulvo_gui::Hsla{0, 0, 0, 1}).p(px(10)).flex().items_start()
                          .font_family("Inter").child(KbdCombo("ctrl-k ctrl-s").id("chord")));
  });
  // The lookup is dereferenced unchecked, so the id must belong to an element already laid out.
  auto bounds = [&](const char* name, int i) { return *harness.bounds(ElementId(name, i)); };
  // Two keystrokes 0.5 rem apart; within one, "+" stands between caps 0.125 rem from each.
  EXPECT_NEAR(bounds("keystroke", 1).left() - bounds("keystroke", 0).right(), 8, 0.5);
  float between = bounds("keycap", 1).left() - bounds("keycap", 0).right();
  EXPECT_GT(between, 4 + 3);  // two gaps and a visible "+"
  // "K" is narrower than a cap's least width, 1.8 × 11 px; "Ctrl" is wider.
  EXPECT_NEAR(bounds("keycap", 1).size.width, 19.8, 1.0);  // layout snaps edges to pixels
  EXPECT_GT(bounds("keycap", 0).size.width, 21);
  EXPECT_EQ(harness.bounds("chord")->left(), 10);

  // The look comes from the theme: fill, and the thicker bottom border.
  const auto& palette = harness.app().global<theme::Theme>().palette;
  // Bounds are used directly as image coordinates, which relies on one image pixel per layout
  // pixel.
  QImage image = harness.render();
  auto cap = bounds("keycap", 0);
  int middle_x = static_cast<int>(cap.center().x);
  EXPECT_TRUE(close(image.pixelColor(middle_x, static_cast<int>(cap.bottom()) - 1), rgb(palette.border_strong)));
  EXPECT_TRUE(close(image.pixelColor(middle_x, static_cast<int>(cap.bottom()) - 2), rgb(palette.border_strong)));
  // Two pixels in from the left edge lies past the side border and before the label, so only the
  // fill is sampled.
  EXPECT_TRUE(close(image.pixelColor(static_cast<int>(cap.left()) + 2, static_cast<int>(cap.center().y)),
                    rgb(palette.surface)));

  // In the symbol style the caps of a keystroke stand side by side, 0.125 rem apart.
  harness.app().update_global<theme::Theme>([](theme::Theme& theme, ulvo_gui::App&) { theme.window_controls = 0; });
  // The theme change shows in the bounds only after a new frame, so the window is refreshed and
  // run until idle before measuring.
  harness.app().refresh_windows();
  harness.run_until_idle();
  EXPECT_NEAR(bounds("keycap", 1).left() - bounds("keycap", 0).right(), 2, 0.5);
}

}  // namespace
}  // namespace ulvo_components::typography::inlines
