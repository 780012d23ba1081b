/*
 * Checks how text is cut into grapheme clusters and word segments, both given as byte offsets into
 * UTF-8. Well-formed samples are compared with exact cuts where the answer is fixed. Malformed
 * samples are held only to the structure callers can rely on: the results start at 0, end at the
 * text's size and leave no gaps.
 */
#include <gtest/gtest.h>

#include <string>

#include "libs/ulvo-gui/text_boundaries.h"

namespace ulvo_gui {
namespace {

using Cuts = std::vector<std::size_t>;

// A family emoji: three people joined by zero-width joiners, 18 bytes that form one cluster.
const std::string kFamily = "\U0001F468\u200D\U0001F469\u200D\U0001F467";

TEST(TextBoundariesTest, GraphemeBoundariesKeepClustersWhole) {
  struct Case {
    const char* name;
    std::string text;
    // Offsets include both ends of the text, so n clusters give n + 1 cuts and an empty text gives
    // the single cut 0.
    Cuts cuts;
  };
  // Cuts count bytes: "e" is one and its accent two, so that cluster ends at 3 and "x" at 4. The
  // 18-byte family after "a" runs from 1 to 19.
  const Case cases[] = {
      {"empty", "", {0}},
      {"ascii", "abc", {0, 1, 2, 3}},
      {"combining acute on e", "e\u0301x", {0, 3, 4}},
      {"two combining marks", "a\u0308\u0323b", {0, 5, 6}},
      {"zwj family", "a" + kFamily + "b", {0, 1, 19, 20}},
      {"flag of two regional indicators", "\U0001F1F8\U0001F1EA!", {0, 8, 9}},
      {"cjk", "日本語", {0, 3, 6, 9}},
      {"crlf is one cluster", "a\r\nb", {0, 1, 3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(grapheme_boundaries(c.text), c.cuts);
  }
}

TEST(TextBoundariesTest, WordSegmentsTellWordsFromPunctuationAndSpace) {
  // Each segment is start, end and whether it is a word. The comma and the space stay separate
  // segments.
  EXPECT_EQ(word_segments("foo, bar"),
            (std::vector<WordSegment>{{0, 3, true}, {3, 4, false}, {4, 5, false}, {5, 8, true}}));
  // Apostrophes inside a word and a decimal point between digits join; a number is a word.
  EXPECT_EQ(word_segments("can't 3.14"),
            (std::vector<WordSegment>{{0, 5, true}, {5, 6, false}, {6, 10, true}}));
  // A combining mark stays in its word.
  EXPECT_EQ(word_segments("cafe\u0301 ok"),
            (std::vector<WordSegment>{{0, 6, true}, {6, 7, false}, {7, 9, true}}));
  // Unlike the grapheme cuts, an empty text gives no entry at all.
  EXPECT_TRUE(word_segments("").empty());
}

TEST(TextBoundariesTest, WordSegmentsKeepEmojiWholeAndCountIdeographsAsWords) {
  auto emoji = word_segments("hi " + kFamily);
  ASSERT_EQ(emoji.size(), 3u);
  EXPECT_EQ(emoji[2].start, 3u);
  EXPECT_EQ(emoji[2].end, 3 + kFamily.size());

  std::string cjk = "日本語の文章";
  auto segments = word_segments(cjk);
  ASSERT_FALSE(segments.empty());
  EXPECT_EQ(segments.back().end, cjk.size());
  // How many words the ideographs form is left open. Each character takes three bytes, so a start
  // that is not a multiple of 3 would split one.
  for (const WordSegment& segment : segments) {
    EXPECT_TRUE(segment.is_word) << segment.start;
    EXPECT_EQ(segment.start % 3, 0u) << "a segment starts inside a character";
  }
}

TEST(TextBoundariesTest, MalformedUtf8NeverFailsAndCoversTheText) {
  // The literal is split after \xff because the hex escape would otherwise take in the "b" as
  // another digit.
  const std::string texts[] = {"a\xff" "b", "\xe2\x82", "x\xc3", "\x80\x80 y", "ok \xf0\x9f\x98 no", "\xed\xa0\x80z"};
  for (const std::string& text : texts) {
    SCOPED_TRACE(::testing::PrintToString(text));
    Cuts cuts = grapheme_boundaries(text);
    ASSERT_GE(cuts.size(), 2u);
    EXPECT_EQ(cuts.front(), 0u);
    EXPECT_EQ(cuts.back(), text.size());
    // Strictly rising cuts mean no cluster is empty.
    for (std::size_t i = 1; i < cuts.size(); ++i) EXPECT_LT(cuts[i - 1], cuts[i]);

    auto segments = word_segments(text);
    ASSERT_FALSE(segments.empty());
    EXPECT_EQ(segments.front().start, 0u);
    EXPECT_EQ(segments.back().end, text.size());
    for (std::size_t i = 1; i < segments.size(); ++i) EXPECT_EQ(segments[i - 1].end, segments[i].start);
  }
  // A stray byte between letters does not join them into one word.
  auto split = word_segments("ab\xff" "cd");
  // At least "ab", the stray byte and "cd".
  EXPECT_GE(split.size(), 3u);
}

}  // namespace
}  // namespace ulvo_gui
