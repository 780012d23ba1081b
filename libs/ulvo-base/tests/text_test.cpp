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

// A name drawn on one line shows every character: its controls and backslashes as escapes, the
// rest as it is.
TEST(Text, ControlsEscapedEscapesBackslashesAndKeepsQuotes) {
  EXPECT_EQ(controls_escaped("new\nline.txt"), "new\\nline.txt");
  EXPECT_EQ(controls_escaped("tab\there\x1b"), "tab\\there\\u{1b}");
  EXPECT_EQ(controls_escaped("say \"hi\" a\\b \xC3\xA9"), "say \"hi\" a\\\\b \xC3\xA9");
  // A name with a line feed and a name with a backslash and an n never look alike.
  EXPECT_NE(controls_escaped("new\nline.txt"), controls_escaped("new\\nline.txt"));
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
      {"10%\r50%\r\rfatal: gone", "50%\nfatal: gone"},
      {"\r\rtext", "text"},
      {"tab\tand \x1b[31mcolour\x1b[0m", "tab\tand \x1b[31mcolour\x1b[0m"},
  };
  for (const Case& c : cases) EXPECT_EQ(report_excerpt(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace ulvo_base
