#include "components/src/typography/inlines.h"

#include <gtest/gtest.h>

namespace ulvo_components::typography::inlines {
namespace {

using Labels = std::vector<std::string>;

Labels labels(const std::vector<KbdPiece>& pieces) {
  Labels out;
  for (const auto& piece : pieces) out.push_back(piece.label);
  return out;
}

TEST(KbdCombo, CapsWithSeparatorsInTheWordStylesOnly) {
  KbdCombo redo("secondary-shift-z");
  auto linux = redo.groups(keys::kLinuxStyle);
  ASSERT_EQ(linux.size(), 1u);
  EXPECT_EQ(labels(linux[0]), (Labels{"Ctrl", "+", "Shift", "+", "Z"}));
  EXPECT_TRUE(linux[0][1].separator);
  EXPECT_FALSE(linux[0][0].separator);
  auto symbol = redo.groups(keys::kSymbolStyle);
  EXPECT_EQ(labels(symbol[0]), (Labels{"⇧", "⌘", "Z"}));
}

TEST(KbdCombo, AChordIsOneGroupPerKeystroke) {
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
