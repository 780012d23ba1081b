/*
 * Holds the data an editor keeps between frames (fold ranges, bracket marks, the pair at the
 * cursor and occurrences of a needle) to what a fresh pass over the whole text gives. The tests
 * edit the buffer directly, then call refresh_derived, which must bring the kept results up to
 * date with the text, the newest cursor and the focus. Random edits look for differences between
 * the two ways; the small tables fix the rules for pairs and needles, which a comparison alone
 * could not show to be right.
 */
#include "components/src/editor/derived.h"

#include <gtest/gtest.h>

#include <random>

#include "components/src/editor/chars.h"
#include "components/src/editor/tests/editor_fixture.h"

namespace ulvo_components::editor::derived {
namespace {

using testing::parse_marks;

// What a pass over the whole text gives, to hold the kept results against.
void expect_whole_text_results(const CodeEditor& editor, bool focused, const std::string& context) {
  EXPECT_EQ(editor.fold_ranges, buffer::indent_fold_ranges(editor.text)) << context;
  auto marks = syntax::match_brackets(editor.text);
  EXPECT_EQ(editor.bracket_cache.marks, marks) << context;
  // The pair is worked out from the fresh marks, not the kept ones, so wrong kept marks cannot
  // hide a wrong pair.
  EXPECT_EQ(editor.bracket_cache.pair, bracket_pair_at(marks, state::newest(editor).head)) << context;
  // Without focus no needle is looked for, and the kept occurrences must be empty.
  auto needle = focused ? occurrence_needle(editor) : std::nullopt;
  auto occurrences = needle ? buffer::find_occurrences(editor.text, *needle, 0, editor.text.line_count())
                            : std::vector<buffer::ByteRange>{};
  EXPECT_EQ(editor.bracket_cache.occurrences, occurrences) << context;
  EXPECT_EQ(editor.bracket_cache.revision, editor.text.revision()) << context;
}

// No window is needed here. A text without marks leaves the editor with the cursors it was created
// with, because an empty set would stop newest_cursor.
CodeEditor editor_over(std::string_view marked) {
  auto parsed = parse_marks(marked);
  CodeEditor editor;
  editor.text = buffer::TextBuffer(parsed.text);
  if (!parsed.cursors.empty()) editor.cursors = parsed.cursors;
  return editor;
}

TEST(DerivedData, KeptResultsMatchTheWholeTextAfterRandomEdits) {
  // The fixed seed makes a failing round repeat. The standard fixes this generator's sequence, and
  // plain remainders keep it the same across standard libraries, which its distributions would
  // not.
  std::mt19937 random(20261216);
  // The quote and comment pieces can change how brackets after them are read, so a small edit may
  // reach far. "é" puts offsets inside a char within reach, and the empty piece makes an edit a
  // pure deletion.
  const std::vector<std::string> pieces{"(", ")", "{", "}", "[", "]", "\n", "\n    ", "  ", "x", "foo", "\"(\"",
                                        "// (", "é", "fn f() {\n  a[0]\n}\n", ""};
  CodeEditor editor = editor_over("fn main() {\n    let a = (1, [2]);\n    if a { b(); }\n}\n|");
  refresh_derived(editor, true);
  expect_whole_text_results(editor, true, "at the start");
  for (int round = 0; round < 400; ++round) {
    // One to three edits between two frames, so that the changes since the last one merge.
    int edits = 1 + static_cast<int>(random() % 3);
    for (int i = 0; i < edits; ++i) {
      const std::string& text = editor.text.text();
      // Moves an offset back to the start of the char it falls in, so that no edit splits a UTF-8
      // sequence.
      auto boundary = [&](std::size_t at) {
        while (at > 0 && !chars::is_char_boundary(text, at)) --at;
        return at;
      };
      // The + 1 lets an edit start at the very end of the text. The end is at most 5 bytes
      // further, so one edit removes little.
      std::size_t start = boundary(random() % (text.size() + 1));
      std::size_t end = boundary(std::min(text.size(), start + random() % 6));
      if (end < start) end = start;
      buffer::replace_range(editor.text, start, end, pieces[random() % pieces.size()]);
    }
    editor.cursors = {cursor::cursor_at(0)};
    const std::string& text = editor.text.text();
    std::size_t head = random() % (text.size() + 1);
    while (head > 0 && !chars::is_char_boundary(text, head)) --head;
    editor.cursors = {cursor::cursor_at(head)};
    // Every fifth round, starting with round 0, has no focus, so occurrences must be cleared and
    // then found again when the focus returns.
    bool focused = round % 5 != 0;
    refresh_derived(editor, focused);
    expect_whole_text_results(editor, focused, "round " + std::to_string(round) + " over\n" + text);
    // Later rounds build on this text and these kept results, so going on would bury the first
    // failure.
    if (::testing::Test::HasFailure()) break;
  }
  // A text replaced as a whole (undo, set_text) starts again from scratch.
  editor.text = buffer::TextBuffer("a {\n  b\n}");
  // The head is at the '{', so the new text has a pair to find, with the '}' at 8.
  editor.cursors = {cursor::cursor_at(2)};
  refresh_derived(editor, true);
  expect_whole_text_results(editor, true, "after a whole new text");
}

TEST(DerivedData, ManyEditsBetweenTwoFramesStillReadAsOneSpan) {
  CodeEditor editor = editor_over("fn f() {\n  g(1);\n}\n|");
  refresh_derived(editor, true);
  // Taken right after a refresh, this is the revision the kept results belong to.
  std::uint64_t before = editor.text.revision();
  // An edit at 100 cursors: more changes than the buffer keeps one by one.
  for (int i = 0; i < 100; ++i) buffer::replace_range(editor.text, 12, 12, i % 2 ? "(" : "]");
  auto span = editor.text.changes_since(before);
  // An assertion, because the next lines read through the span.
  ASSERT_TRUE(span);
  EXPECT_EQ(span->start, 12u);
  // The 100 one-byte insertions at 12 fill 12 to 112. What follows is the old tail: 119 - 112 = 7
  // bytes, the same as 19 - 12 before the edits.
  EXPECT_EQ(span->kept_suffix, editor.text.text().size() - 112);
  EXPECT_FALSE(editor.text.changes_since(12345678));  // a revision it never had
  refresh_derived(editor, true);
  expect_whole_text_results(editor, true, "after 100 edits");
}

TEST(DerivedData, TheBracketPairAtTheCursor) {
  struct Case {
    std::string marked;
    // The partner comes first and the mark beside the cursor second, so the two are not sorted:
    // "f|(a)" gives 3 and then 1.
    std::optional<std::pair<std::size_t, std::size_t>> pair;
  };
  for (const auto& c : std::vector<Case>{
           {"|", std::nullopt},
           {"f(a)|", std::pair<std::size_t, std::size_t>{1, 3}},  // after ')': the mark at head − 1
           {"f|(a)", std::pair<std::size_t, std::size_t>{3, 1}},  // before '(': the mark at head
           {"f(|)", std::pair<std::size_t, std::size_t>{1, 2}},   // the ')' at head wins over '(' behind
           {"x)|", std::nullopt},                                 // a closer without its opener
           {"a| b", std::nullopt},
       }) {
    CodeEditor editor = editor_over(c.marked);
    refresh_derived(editor, true);
    EXPECT_EQ(editor.bracket_cache.pair, c.pair) << c.marked;
  }
  // Neither text nor cursor marks: the refresh must cope with zero bytes.
  CodeEditor empty = editor_over("");
  refresh_derived(empty, true);
  EXPECT_TRUE(empty.bracket_cache.marks.empty());
  EXPECT_TRUE(empty.fold_ranges.empty());
  EXPECT_TRUE(empty.bracket_cache.occurrences.empty());
}

// An empty cursor takes the word around it, and a selection takes its own text. The count includes
// the needle's own place. In "x|.y" the word ends at the cursor and is not taken.
TEST(DerivedData, TheOccurrenceNeedle) {
  struct Case {
    std::string marked;
    std::optional<std::string> needle;
    std::size_t found = 0;
  };
  for (const auto& c : std::vector<Case>{
           {"foo_b|ar x foo_bar", "foo_bar", 2},
           {"fo|o-bar foo", "foo", 2},
           {"foo |  bar", std::nullopt, 0},  // a run of spaces is no needle
           {"[ab] cab ab", "ab", 2},          // word chars only: whole words
           {"[a b] a b", "a b", 2},
           {"[a\nb] a\nb", "a\nb", 0},         // across a line break: nothing found
           {"x|.y", std::nullopt, 0},
       }) {
    CodeEditor editor = editor_over(c.marked);
    EXPECT_EQ(occurrence_needle(editor), c.needle) << c.marked;
    refresh_derived(editor, true);
    EXPECT_EQ(editor.bracket_cache.occurrences.size(), c.found) << c.marked;
    // The text has not changed since the last refresh, so losing focus alone must empty the
    // occurrences.
    refresh_derived(editor, false);
    EXPECT_TRUE(editor.bracket_cache.occurrences.empty()) << c.marked << ": unfocused";
  }
}

}  // namespace
}  // namespace ulvo_components::editor::derived
