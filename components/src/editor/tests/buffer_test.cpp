/*
 * Checks the text buffer and the functions built on it: the line table, edits, offsets and
 * columns, word moves, searches and fold ranges. Offsets are bytes while columns are characters,
 * so many texts mix in characters of two to four bytes to catch one being used for the other. Most
 * tests run a table of cases, and the line table is also compared with a full rebuild over random
 * edits. Broken preconditions end the program with a message, which the death tests match.
 */
#include "components/src/editor/buffer.h"

#include <cstdlib>
#include <random>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ulvo_components::editor::buffer {
namespace {

using ::testing::ElementsAre;

// The threadsafe style makes each death test start the test binary again and run up to the checked
// statement, instead of going on from a fork of the current process.
class BufferDeath : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// A line starts at 0 and after each line feed, so an empty text has one line and a text ending in
// a line feed has an empty last one. Starts are byte offsets: é takes two bytes, which puts the
// line after it at 3.
TEST(Buffer, LineStartsFollowEveryLineFeed) {
  struct Case {
    std::string text;
    std::vector<std::size_t> starts;
  } cases[] = {
      {"", {0}},
      {"a\n", {0, 2}},
      {"a\nb", {0, 2}},
      {"\n\n", {0, 1, 2}},
      {"\xC3\xA9\n\xE6\x97\xA5", {0, 3}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(compute_line_starts(c.text), c.starts) << c.text;
    TextBuffer buffer(c.text);
    EXPECT_EQ(buffer.line_starts(), c.starts) << c.text;
  }
  TextBuffer buffer("ab\ncd\n");
  EXPECT_EQ(buffer.line_text(0), "ab");
  EXPECT_EQ(buffer.line_text(2), "");
  // The end of a line excludes its line feed: cd starts at 3 and ends at 5.
  EXPECT_EQ(buffer.line_end(1), 5u);
}

// Replacing the line feed at 3 joins the two lines, and adding two at the end, offset 7, starts
// lines at 8 and 9. A revision is not shared between buffers either: two made from the same text
// differ, and 0 is not handed out to them.
TEST(Buffer, ReplaceRebuildsTheLineTableAndTakesANewRevision) {
  TextBuffer buffer("one\ntwo");
  std::uint64_t first = buffer.revision();
  replace_range(buffer, 3, 4, " ");
  EXPECT_EQ(buffer.text(), "one two");
  EXPECT_THAT(buffer.line_starts(), ElementsAre(0));
  std::uint64_t second = buffer.revision();
  replace_range(buffer, 7, 7, "\n\n");
  EXPECT_THAT(buffer.line_starts(), ElementsAre(0, 8, 9));
  EXPECT_NE(first, second);
  EXPECT_NE(second, buffer.revision());
  TextBuffer other("one\ntwo");
  EXPECT_NE(other.revision(), buffer.revision());
  EXPECT_NE(other.revision(), 0u);
}

TEST(Buffer, LineTableAfterEditsEqualsOneBuiltFromScratch) {
  // The table is updated around each edit; it must match a full rebuild of the new text whatever
  // the edit removes or brings in (line feeds at the edges included).
  std::mt19937 random(7);
  const std::string_view pieces[] = {"a", "\n", "\xC3\xA9", "\n\n", "xy\nz", ""};
  TextBuffer buffer("start\n\nend");
  for (int round = 0; round < 2000; ++round) {
    const std::string& text = buffer.text();
    std::vector<std::size_t> boundaries;
    for (std::size_t at = 0; at <= text.size(); ++at) {
      // A byte of the form 10xxxxxx continues a character, so each offset kept here lies between
      // characters. Edits must start and end on such offsets, or replace_range would stop the
      // test.
      if (at == text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80) boundaries.push_back(at);
    }
    std::size_t start = boundaries[random() % boundaries.size()];
    std::size_t end = boundaries[random() % boundaries.size()];
    // The two ends are drawn independently and may come out reversed, which replace_range does not
    // accept.
    if (end < start) std::swap(start, end);
    if (end - start > 6 && random() % 2 == 0) end = start;  // keep the text from draining away
    std::string replacement;
    for (unsigned count = random() % 3; count > 0; --count) replacement += pieces[random() % std::size(pieces)];
    replace_range(buffer, start, end, replacement);
    ASSERT_EQ(buffer.line_starts(), compute_line_starts(buffer.text())) << "round " << round;
  }
}

// Relies on the threadsafe style set by the fixture: a plain fork would inherit a counter already
// advanced by earlier tests. The buffer is made inside the checked statement so that it is the
// child that takes the first revision.
TEST_F(BufferDeath, FirstRevisionOfTheProcessIsOne) {
  // A fresh process: in the one running the other tests the counter has moved on.
  EXPECT_EXIT({ std::exit(TextBuffer("x").revision() == 1 ? 0 : 1); }, ::testing::ExitedWithCode(0), "");
}

// The stray byte becomes one replacement character of three bytes, and the cut-off sequence of two
// bytes also becomes just one. The second line therefore starts at 1 + 3 + 1 = 5, counted in the
// repaired text and not in the input.
TEST(Buffer, InvalidUtf8IsReplacedWhenTheBufferIsMade) {
  TextBuffer buffer("a\xFF\n\xE2\x82");
  EXPECT_EQ(buffer.text(), "a\xEF\xBF\xBD\n\xEF\xBF\xBD");
  EXPECT_THAT(buffer.line_starts(), ElementsAre(0, 5));
}

// The refused ranges are, in turn, one that starts inside é, one that is reversed and one that
// runs past the end; the last refusal is about the inserted text.
TEST_F(BufferDeath, ARangeThatCutsACharacterStopsTheProgram) {
  TextBuffer buffer("\xC3\xA9");  // é, two bytes
  EXPECT_DEATH(replace_range(buffer, 1, 2, ""), "an edit covers whole characters inside the text: 1\\.\\.2 of 2");
  EXPECT_DEATH(replace_range(buffer, 2, 1, ""), "an edit covers whole characters inside the text: 2\\.\\.1 of 2");
  EXPECT_DEATH(replace_range(buffer, 0, 3, ""), "an edit covers whole characters inside the text: 0\\.\\.3 of 2");
  EXPECT_DEATH(replace_range(buffer, 0, 0, "\xFF"), "an edit inserts valid utf-8");
  // The failed edits ran in child processes, so this buffer still holds é and a range that covers
  // it whole goes through.
  replace_range(buffer, 0, 2, "e");
  EXPECT_EQ(buffer.text(), "e");
}

// The emoji takes bytes 0 to 3, so the valid offsets are 0, 4 and 5. The text has a single line,
// which makes 1 the first line number out of range.
TEST_F(BufferDeath, OffsetsOffBoundariesOrPastTheEndAndLinesOutOfRangeStop) {
  TextBuffer buffer("\xF0\x9F\x98\x80!");  // 😀!
  EXPECT_DEATH(line_col_at(buffer, 2), "offset 2 is not a char boundary of a text of 5 bytes");
  EXPECT_DEATH(next_char_boundary(buffer, 6), "offset 6 is not a char boundary");
  EXPECT_DEATH(word_left(buffer, 1), "offset 1 is not a char boundary");
  EXPECT_DEATH(line_indent(buffer, 1), "line 1 is out of range of a text of 1 lines");
}

TEST(Buffer, LinesAndColumnsCountCharsNotBytes) {
  // e + combining acute, 日本, 😀, then an ASCII letter: every scalar value is one column.
  TextBuffer buffer("e\xCC\x81x\n\xE6\x97\xA5\xE6\x9C\xAC\xF0\x9F\x98\x80y");
  struct Case {
    std::size_t offset;
    LineCol at;
  } cases[] = {{0, {0, 0}}, {3, {0, 2}}, {4, {0, 3}}, {5, {1, 0}}, {8, {1, 1}}, {11, {1, 2}}, {15, {1, 3}},
               {16, {1, 4}}};
  // Each pair is checked in both directions, so converting an offset to a line and column and back
  // must give the same offset. Offset 11, for example, follows two characters of three bytes on
  // the line that starts at 5, hence column 2.
  for (const auto& c : cases) {
    EXPECT_EQ(line_col_at(buffer, c.offset), c.at) << c.offset;
    EXPECT_EQ(offset_at(buffer, c.at.line, c.at.column), c.offset) << c.offset;
  }
  EXPECT_EQ(line_start_at(buffer, 4), 0u);  // the line end belongs to the line that ends there
  EXPECT_EQ(line_start_at(buffer, 5), 5u);
  EXPECT_EQ(prev_char_boundary(buffer, 15), 11u);
  EXPECT_EQ(next_char_boundary(buffer, 11), 15u);
  // At either end of the text the step stays where it is instead of failing.
  EXPECT_EQ(prev_char_boundary(buffer, 0), 0u);
  EXPECT_EQ(next_char_boundary(buffer, 16), 16u);
}

TEST(Buffer, OffsetAtClampsToTheLineEnd) {
  TextBuffer buffer("ab\ncd");
  EXPECT_EQ(offset_at(buffer, 99, 99), 5u);
  EXPECT_EQ(offset_at(buffer, 0, 9), 2u);
  EXPECT_EQ(offset_at(buffer, 1, 1), 4u);
}

// The result is a number of characters, with a tab counting as one. A line of blanks counts them
// all, while blanks after the text do not count.
TEST(Buffer, IndentCountsLeadingTabsAndSpaces) {
  TextBuffer buffer("\t  x\n   \nx  \n");
  EXPECT_EQ(line_indent(buffer, 0), 3u);
  EXPECT_EQ(line_indent(buffer, 1), 3u);
  EXPECT_EQ(line_indent(buffer, 2), 0u);
  EXPECT_EQ(line_indent(buffer, 3), 0u);
}

// The less obvious rows fix that digits of other scripts and a superscript two belong to words,
// that a no-break space is a blank, and that a combining mark or zero-width space is punctuation.
// Word moves and word ranges build on these classes.
TEST(Buffer, CharClasses) {
  struct Case {
    char32_t c;
    CharClass cls;
  } cases[] = {
      {U'a', CharClass::Word},        {U'Z', CharClass::Word},       {U'7', CharClass::Word},
      {U'_', CharClass::Word},        {U'$', CharClass::Punct},      {U'-', CharClass::Punct},
      {U'\t', CharClass::Space},      {U'\u3000', CharClass::Space}, {U'\u00A0', CharClass::Space},
      {U'\u00AA', CharClass::Word},   {U'\u00A9', CharClass::Punct}, {U'\u00E9', CharClass::Word},
      {U'\u65E5', CharClass::Word},   {U'\u00B2', CharClass::Word},  {U'\u0663', CharClass::Word},
      {U'\u0301', CharClass::Punct},  {U'\U0001F600', CharClass::Punct}, {U'\u200B', CharClass::Punct},
  };
  for (const auto& c : cases) EXPECT_EQ(char_class(c.c), c.cls) << static_cast<unsigned>(c.c);
}

// A move first skips blanks and then one run of a single class. From 5 in the first text, left
// passes the two spaces and foo and stops at 0; from 1 in a+=b, right takes both signs and stops
// at 3.
TEST(Buffer, WordMovesStopAtRunsAndLineEdges) {
  struct Case {
    std::string text;
    std::size_t from;
    std::size_t left;
    std::size_t right;
  } cases[] = {
      {"foo  bar", 8, 5, 8},
      {"foo  bar", 5, 0, 8},
      {"foo  bar", 3, 0, 8},
      {"a+=b", 1, 0, 3},
      {"a+=b", 3, 1, 4},
      {"ab\ncd", 3, 2, 5},   // from a line start, left goes to the previous line's end
      {"ab\ncd", 2, 0, 3},   // from a line end, right goes to the next line's start
      {"ab\ncd", 0, 0, 2},
      {"ab\ncd", 5, 3, 5},
      {"  x", 1, 0, 3},      // blanks up to the line start stop there
      {"x  ", 1, 0, 3},      // blanks up to the line end stop there
      {"caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC", 5, 0, 12},
      {"caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC", 12, 6, 12},
      {"\xF0\x9F\x98\x80\xF0\x9F\x98\x80x", 0, 0, 8},  // emoji are punctuation
  };
  for (const auto& c : cases) {
    TextBuffer buffer(c.text);
    EXPECT_EQ(word_left(buffer, c.from), c.left) << c.text << " from " << c.from;
    EXPECT_EQ(word_right(buffer, c.from), c.right) << c.text << " from " << c.from;
  }
}

// The run is chosen by the character after the offset, so 3 in foo(bar selects the parenthesis. At
// the end of the text, offset 7, there is none and the run before it is taken; on an empty line
// the range is empty.
TEST(Buffer, WordRangeIsTheRunOfOneClassAroundTheOffset) {
  struct Case {
    std::string text;
    std::size_t offset;
    ByteRange range;
  } cases[] = {
      {"foo(bar", 3, {3, 4}}, {"foo(bar", 7, {4, 7}}, {"foo(bar", 1, {0, 3}}, {"foo(bar", 0, {0, 3}},
      {"a   b", 2, {1, 4}},   {"x\n\ny", 2, {2, 2}},  {"e\xCC\x81z", 3, {3, 4}},  // a lone mark is punctuation
      {"\xE6\x97\xA5\xE6\x9C\xAC.", 3, {0, 6}},
  };
  for (const auto& c : cases) {
    TextBuffer buffer(c.text);
    EXPECT_EQ(word_range_at(buffer, c.offset), c.range) << c.text << " at " << c.offset;
  }
}

// A needle made of word characters must stand alone: ab is found neither in xab nor in ab_, and aa
// is not found in aaaa. A needle such as a+ is matched even with a letter right behind it. No
// match crosses a line feed, and an empty needle finds nothing.
TEST(Buffer, OccurrencesDoNotOverlapAndWordNeedlesMatchWholeWords) {
  struct Case {
    std::string text;
    std::string needle;
    std::vector<ByteRange> found;
  } cases[] = {
      {"xab ab_ ab", "ab", {{8, 10}}},
      {"a+a+ a+", "a+", {{0, 2}, {2, 4}, {5, 7}}},
      {"====", "==", {{0, 2}, {2, 4}}},
      {"aaaa", "aa", {}},
      {"ab\nab", "ab", {{0, 2}, {3, 5}}},
      {"ab\nab", "b\na", {}},
      {"ab", "", {}},
      {"\xC3\xA9t\xC3\xA9 t\xC3\xA9", "t\xC3\xA9", {{6, 9}}},  // é is a word char
      {"na\xC3\xAFve x\nna\xC3\xAFve\nna", "na\xC3\xAFve", {{0, 6}, {9, 15}}},
      {"\xE6\x97\xA5\xE6\x9C\xAC x \xE6\x97\xA5\xE6\x9C\xACy", "\xE6\x97\xA5\xE6\x9C\xAC", {{0, 6}}},
      {"f(a, b)\n\n  g(a,b)", "a, b", {{2, 6}}},
  };
  for (const auto& c : cases) {
    TextBuffer buffer(c.text);
    EXPECT_EQ(find_occurrences(buffer, c.needle, 0, 100), c.found) << c.text << " / " << c.needle;
    // The search that skips lines by their word filters finds the same.
    std::vector<WordFilter> filters;
    for (std::size_t line = 0; line < buffer.line_count(); ++line) filters.push_back(line_word_filter(buffer.line_text(line)));
    EXPECT_EQ(find_occurrences_filtered(buffer, c.needle, filters), c.found) << c.text << " / " << c.needle;
  }
  // Over several blocks of 64 lines, the last one short.
  std::string many;
  for (int line = 0; line < 150; ++line) {
    bool has = line == 0 || line == 63 || line == 64 || line == 149;
    many += (has ? "x needle y" : "x needles y") + std::string(line + 1 < 150 ? "\n" : "");
  }
  TextBuffer blocks(many);
  std::vector<WordFilter> block_filters;
  for (std::size_t line = 0; line < blocks.line_count(); ++line) block_filters.push_back(line_word_filter(blocks.line_text(line)));
  auto found = find_occurrences_filtered(blocks, "needle", block_filters);
  EXPECT_EQ(found, find_occurrences(blocks, "needle", 0, 150));
  EXPECT_EQ(found.size(), 4u);
  // A line whose filter lacks the needle's bits is not read.
  TextBuffer two("ab\nab");
  // The second line does hold ab, but its empty filter says otherwise and the match is missed.
  // Callers must therefore keep the filters in step with the text, one for each line.
  std::vector<WordFilter> first_only{line_word_filter("ab"), WordFilter{}};
  EXPECT_EQ(find_occurrences_filtered(two, "ab", first_only), (std::vector<ByteRange>{{0, 2}}));
  TextBuffer lines("x\nx\nx\nx");
  EXPECT_EQ(find_occurrences(lines, "x", 1, 3), (std::vector<ByteRange>{{2, 3}, {4, 5}}));
  EXPECT_TRUE(find_occurrences(lines, "x", 3, 2).empty());
  EXPECT_TRUE(find_occurrences(lines, "x", 9, 12).empty());
}

TEST(Buffer, FoldRangesFollowIndentationAndNest) {
  struct Case {
    std::string text;
    std::vector<FoldRange> ranges;
  } cases[] = {
      {"a\n  b\n\n  c\nd", {{0, 3}}},
      {"a\n  b\n    c\n  d", {{0, 3}, {1, 2}}},
      {"a\n  b\n    c", {{0, 2}, {1, 2}}},  // the deepest line closes both ranges at the text end
      {"a\n  b\n\n\nc", {{0, 1}}},           // blank lines after the block stay outside
      {"a\n\t\n  \n", {}},                    // blank lines alone open nothing
      {"\t a\n  b", {}},                      // a tab counts as one, like a space
      {"", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(indent_fold_ranges(TextBuffer(c.text)), c.ranges) << c.text;
  }
}

}  // namespace
}  // namespace ulvo_components::editor::buffer
