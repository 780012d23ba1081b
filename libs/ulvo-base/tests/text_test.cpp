#include "libs/ulvo-base/text.h"

#include <gtest/gtest.h>

namespace ulvo_base {
namespace {

TEST(Text, LossyDecodingReplacesEachInvalidSequenceOnce) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"plain", "plain"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"a\xFF" "b", "a\xEF\xBF\xBD" "b"},
      {"\xE2\x82", "\xEF\xBF\xBD"},            // a truncated three-byte sequence is one mark
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate is three
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // overlong
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8_lossy(c.in), c.out) << quoted(c.in);
    EXPECT_EQ(is_valid_utf8(c.in), c.in == c.out);
  }
}

TEST(Text, LongAsciiRunsAroundABadByteOrASequence) {
  const std::string run(21, 'a');
  EXPECT_TRUE(is_valid_utf8(run));
  EXPECT_TRUE(is_valid_utf8(run + "\xC3\xA9" + run));
  EXPECT_FALSE(is_valid_utf8(run + "\xFF" + run));
  EXPECT_FALSE(is_valid_utf8(std::string(16, 'a') + "\xE2\x82"));
}

TEST(Text, ABadByteOrATruncatedSequenceAnywhereInAnAsciiRunIsFound) {
  // The run is longer than the widest ASCII skip, so each place lands at another point of it.
  const std::size_t length = 80;
  for (std::size_t at = 0; at < length; ++at) {
    std::string text(length, 'a');
    text[at] = '\xFF';
    EXPECT_FALSE(is_valid_utf8(text)) << at;
    text[at] = '\xC3';
    EXPECT_FALSE(is_valid_utf8(text)) << at;
    text.insert(at + 1, 1, '\xA9');
    EXPECT_TRUE(is_valid_utf8(text)) << at;
  }
}

TEST(Text, TrimsUnicodeWhiteSpaceAtBothEnds) {
  EXPECT_EQ(trim_unicode_whitespace(" \t git version 2.47.0\n"), "git version 2.47.0");
  EXPECT_EQ(trim_unicode_whitespace("\xE3\x80\x80x\xC2\xA0"), "x");  // U+3000 and U+00A0
  EXPECT_EQ(trim_unicode_whitespace("   "), "");
  EXPECT_EQ(trim_unicode_whitespace_end("a b  "), "a b");
}

TEST(Text, QuotedEscapesQuotesBackslashesAndControls) {
  EXPECT_EQ(quoted(""), "\"\"");
  EXPECT_EQ(quoted("say \"hi\"\n"), "\"say \\\"hi\\\"\\n\"");
  EXPECT_EQ(quoted("a\\b\x1b"), "\"a\\\\b\\u{1b}\"");
  EXPECT_EQ(quoted("\xC3\xA9"), "\"\xC3\xA9\"");
}

// A name drawn on one line shows every character: its controls and invisible formatting
// characters as escapes (its backslashes doubled then, so that no escape reads like the name's
// own text), and a name without them as it is.
TEST(Text, ControlsEscapedShowsEveryCharacterOfAName) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"new\nline.txt", "new\\nline.txt"},
      {"tab\there\x1b", "tab\\there\\u{1b}"},
      {"say \"hi\" \xC3\xA9", "say \"hi\" \xC3\xA9"},
      // A plain name keeps its backslashes single.
      {"a\\b.txt", "a\\b.txt"},
      {"a\\b\n", "a\\\\b\\n"},
      // Each bidirectional control and each zero-width character.
      {"rlo-\u202Egnp.txt", "rlo-\\u{202e}gnp.txt"},
      {"feature-\u202Etxt.exe", "feature-\\u{202e}txt.exe"},
      {"\u202A\u202B\u202C\u202D", "\\u{202a}\\u{202b}\\u{202c}\\u{202d}"},
      {"\u2066\u2067\u2068\u2069", "\\u{2066}\\u{2067}\\u{2068}\\u{2069}"},
      {"\u200E\u200F", "\\u{200e}\\u{200f}"},
      {"ma\u200Bin", "ma\\u{200b}in"},
      {"zw\u200Cfile\u200D.txt", "zw\\u{200c}file\\u{200d}.txt"},
      {"\u2060\uFEFFx", "\\u{2060}\\u{feff}x"},
      // Characters beside them are no formatting characters and stay.
      {"\u200A\u2010\u2028\u206A\u202F", "\u200A\u2010\u2028\u206A\u202F"},
  };
  for (const Case& c : cases) EXPECT_EQ(controls_escaped(c.in), c.out) << quoted(c.in);
  // The look-alike pairs never read alike.
  const std::pair<std::string, std::string> pairs[] = {
      {"main", "ma\u200Bin"},
      {"zwfile.txt", "zw\u200Cfile.txt"},
      {"rlo-txt.png", "rlo-\u202Egnp.txt"},
      {"feature-exe.txt", "feature-\u202Etxt.exe"},
      {"a\\b", "a\\\\b"},
  };
  for (const auto& [one, other] : pairs) EXPECT_NE(controls_escaped(one), controls_escaped(other)) << one;
}

// A text of lines keeps its lines and tabs; only what would turn it round or hide is escaped.
TEST(Text, InvisiblesEscapedKeepsLinesAndEscapesFormattingCharacters) {
  EXPECT_EQ(invisibles_escaped("line one\n\ttwo a\\b"), "line one\n\ttwo a\\b");
  EXPECT_EQ(invisibles_escaped("hook: \u202Edeliat\nnext a\\b"), "hook: \\u{202e}deliat\nnext a\\\\b");
  EXPECT_EQ(quoted("ma\u200Bin"), "\"ma\\u{200b}in\"");
}

TEST(Text, ReadableCutsLongTextsAtAWholeCharacter) {
  struct Case {
    std::string in;
    std::size_t limit;
    std::string shown, logged;
  };
  const std::string e = "\xC3\xA9";  // two bytes
  const Case cases[] = {
      {"", 4, "", ""},
      {"abcd", 4, "abcd", "abcd"},
      {"abcde", 4, "abcd\u2026", "abcd\u2026 (5 bytes)"},
      // The limit falls inside a character: it is left out whole.
      {"abc" + e + "x", 4, "abc\u2026", "abc\u2026 (6 bytes)"},
      {"ab" + e + "x", 4, "ab" + e + "\u2026", "ab" + e + "\u2026 (5 bytes)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(readable(c.in, c.limit), c.shown) << c.in;
    EXPECT_EQ(readable_counted(c.in, c.limit), c.logged) << c.in;
  }
  std::string megabyte(1 << 20, 'f');
  EXPECT_EQ(readable(megabyte), std::string(kReadableBytes, 'f') + "\u2026");
  EXPECT_EQ(readable_counted(megabyte), std::string(kReadableBytes, 'f') + "\u2026 (1048576 bytes)");
}

TEST(Text, AnExcerptQuotesTheFirstBytesAndCountsTheRest) {
  struct Case {
    std::string in;
    std::size_t limit;
    std::string plain, quoted;
  };
  const std::string e = "\xC3\xA9";  // two bytes
  const Case cases[] = {
      {"", 4, "", "\"\""},
      {"abcd", 4, "abcd", "\"abcd\""},
      {"abcde", 4, "abcd (and 1 more bytes)", "\"abcd\" (and 1 more bytes)"},
      // A character the limit falls inside is counted with the rest.
      {"abc" + e + "x", 4, "abc (and 3 more bytes)", "\"abc\" (and 3 more bytes)"},
      {"a\nb\x01" "cd", 4, "a\nb\x01 (and 2 more bytes)", "\"a\\nb\\u{1}\" (and 2 more bytes)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(excerpt(c.in, c.limit), c.plain) << c.in;
    EXPECT_EQ(quoted_excerpt(c.in, c.limit), c.quoted) << c.in;
  }
  const std::string junk(24 << 20, '\xff');
  const std::string quoted_junk = quoted_excerpt(junk);
  EXPECT_LT(quoted_junk.size(), 4 * kReadableBytes) << "24 MiB of junk is quoted by its first bytes";
  EXPECT_TRUE(quoted_junk.ends_with(" (and " + std::to_string(junk.size() - kReadableBytes) + " more bytes)")) << quoted_junk;
}

TEST(Text, AReportSettlesEachCarriageReturnRedrawToItsLastState) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"a\r\nb\r\n", "a\nb"},
      {"10%\r50%\r100%\r", "100%"},
      // What a later state of the same count wrote over leaves no line of its own.
      {"Counting: 3%\rCounting: 100%, done.\n", "Counting: 100%, done."},
      {"Receiving objects:   3% (1/30)\rReceiving objects: 100% (30/30), done.", "Receiving objects: 100% (30/30), done."},
      // A message written over the progress stays after the progress's last state.
      {"10%\r50%\r\rfatal: gone", "50%\nfatal: gone"},
      {"Rebasing (1/9)\rRebasing (3/9)\rerror: could not apply 12ab... c3", "Rebasing (3/9)\nerror: could not apply 12ab... c3"},
      {"a: 1%\ra: 9%\r\nb: 5%\rb: done\nend", "a: 9%\nb: done\nend"},
      {"\r\rtext", "text"},
      {"tab\tand \x1b[31mcolour\x1b[0m", "tab\tand \x1b[31mcolour\x1b[0m"},
      // A hook's line that would read turned round shows its formatting character escaped.
      {"hook says \u202Eenod ton\nok", "hook says \\u{202e}enod ton\nok"},
  };
  for (const Case& c : cases) EXPECT_EQ(report_excerpt(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace ulvo_base
