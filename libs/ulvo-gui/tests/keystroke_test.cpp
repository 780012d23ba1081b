/*
 * Checks how binding strings turn into keystrokes. A good string is parsed, then compared by its
 * modifiers, its key and the text it prints back, while a bad one must fail with an InvalidInput
 * error. Chords build on the same parsing, so a single bad keystroke makes the whole
 * space-separated list fail.
 */
#include <gtest/gtest.h>

#include "libs/ulvo-gui/keystroke.h"

namespace ulvo_gui {
namespace {

TEST(KeystrokeTest, ParsesTheBindingSyntax) {
  struct Case {
    const char* text;
    Modifiers modifiers;
    const char* key;
    const char* canonical;
  };
  // The canonical text has a fixed modifier order, so shift-ctrl-left prints as ctrl-shift-left,
  // and secondary comes back as ctrl. A dash can itself be the key: in "ctrl--" the first dash
  // separates and the second is the key.
  const Case cases[] = {
      {"secondary-shift-z", {.control = true, .shift = true}, "z", "ctrl-shift-z"},
      {"secondary-enter", {.control = true}, "enter", "ctrl-enter"},
      {"ctrl-alt-up", {.control = true, .alt = true}, "up", "ctrl-alt-up"},
      {"shift-ctrl-left", {.control = true, .shift = true}, "left", "ctrl-shift-left"},
      {"f6", {}, "f6", "f6"},
      {"shift-f6", {.shift = true}, "f6", "shift-f6"},
      {"pageup", {}, "pageup", "pageup"},
      {"[", {}, "[", "["},
      {"/", {}, "/", "/"},
      {"-", {}, "-", "-"},
      {"ctrl--", {.control = true}, "-", "ctrl--"},
      {"super-fn-f24", {.super = true, .function = true}, "f24", "super-fn-f24"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto parsed = Keystroke::parse(c.text);
    ASSERT_TRUE(parsed) << parsed.error().text();
    EXPECT_EQ(parsed->modifiers, c.modifiers);
    EXPECT_EQ(parsed->key, c.key);
    EXPECT_EQ(parsed->text(), c.canonical);
  }
}

TEST(KeystrokeTest, RejectsWhatIsNotAKeystroke) {
  // The function keys stop at f24, so f25 fails just past the end. "ctrl-shift" fails because its
  // last part must be a key, not a modifier.
  const char* bad[] = {"", "ctrl-", "hyper-a", "entr", "ctrl-shift", "A", "f0", "f25", "a-b"};
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    auto parsed = Keystroke::parse(text);
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.error().kind(), ulvo_base::ErrorKind::InvalidInput);
  }
  EXPECT_EQ(Keystroke::parse("hyper-a").error().text(), "bad keystroke \"hyper-a\": unknown modifier \"hyper\"");
}

TEST(KeystrokeTest, ChordsAreKeystrokesSeparatedBySpaces) {
  auto chord = parse_keystrokes("secondary-k  ctrl-c");
  ASSERT_TRUE(chord);
  EXPECT_EQ(keystrokes_text(*chord), "ctrl-k ctrl-c");
  // Blank text is an error, not an empty chord.
  EXPECT_FALSE(parse_keystrokes("  "));
  EXPECT_FALSE(parse_keystrokes("ctrl-k nope"));
}

}  // namespace
}  // namespace ulvo_gui
