/*
 * Pins down the text shown for shortcuts in each label style. keystroke_parts turns a shortcut
 * string into parts and modifier_label turns those into ordered labels, both given the same style,
 * while key_label names a single key. A shortcut that cannot be parsed ends the process.
 */
#include "components/src/typography/keys.h"

#include <gtest/gtest.h>

namespace ulvo_components::typography::keys {
namespace {

using Labels = std::vector<std::string>;

TEST(KeyHints, ModifierLabelsInTheirFixedOrder) {
  EXPECT_EQ(modifier_label(keystroke_parts("ctrl-shift-k", kLinuxStyle), kLinuxStyle),
            (Labels{"Ctrl", "Shift", "K"}));
  // Shift is written after "secondary" yet comes first here, since ⇧ precedes ⌘; in the Linux
  // style below, "secondary" is Ctrl and leads.
  EXPECT_EQ(modifier_label(keystroke_parts("secondary-shift-z", kSymbolStyle), kSymbolStyle),
            (Labels{"⇧", "⌘", "Z"}));
  EXPECT_EQ(modifier_label(keystroke_parts("secondary-shift-z", kLinuxStyle), kLinuxStyle),
            (Labels{"Ctrl", "Shift", "Z"}));
  // Written in another order, shown in the table's order.
  EXPECT_EQ(modifier_label(keystroke_parts("fn-super-alt-ctrl-f6", kWindowsStyle), kWindowsStyle),
            (Labels{"Ctrl", "Alt", "Win", "Fn", "F6"}));
  EXPECT_EQ(modifier_label(keystroke_parts("fn-super-alt-ctrl-f6", kLinuxStyle), kLinuxStyle),
            (Labels{"Ctrl", "Alt", "Super", "Fn", "F6"}));
  EXPECT_EQ(modifier_label(keystroke_parts("fn-super-alt-ctrl-f6", kSymbolStyle), kSymbolStyle),
            (Labels{"⌃", "⌥", "⌘", "fn", "F6"}));
}

TEST(KeyHints, KeyLabels) {
  struct Case {
    std::string_view key;
    std::string symbol;
    std::string word;
  };
  // Each row holds the key, its symbol label and its word label. Arrows and PgDn read the same in
  // both, and é checks upper-casing beyond ASCII.
  Case cases[] = {
      {"f6", "F6", "F6"},         {"escape", "⎋", "Esc"},      {"tab", "⇥", "Tab"},
      {"enter", "↩", "Enter"},    {"delete", "⌦", "Del"},      {"backspace", "⌫", "Backspace"},
      {"up", "↑", "↑"},           {"pagedown", "PgDn", "PgDn"}, {"space", "Space", "Space"},
      {"z", "Z", "Z"},            {"/", "/", "/"},             {"é", "É", "É"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(key_label(c.key, kSymbolStyle), c.symbol) << c.key;
    EXPECT_EQ(key_label(c.key, kWindowsStyle), c.word) << c.key;
    EXPECT_EQ(key_label(c.key, kLinuxStyle), c.word) << c.key;
    EXPECT_EQ(key_label(c.key, 3), c.word) << c.key;  // any other byte labels like Linux
  }
}

// EXPECT_DEATH runs the call in a child process and matches its error output, so the abort does
// not end the test run.
TEST(KeyHintsDeathTest, AShortcutThatDoesNotParseStops) {
  EXPECT_DEATH(keystroke_parts("secondary-hyper-x", kLinuxStyle), "bad keystroke secondary-hyper-x: ");
}

}  // namespace
}  // namespace ulvo_components::typography::keys
