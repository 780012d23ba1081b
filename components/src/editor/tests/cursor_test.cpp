/*
 * Pins down how editor cursors move, merge, follow edits and answer mouse presses, with byte
 * offsets worked out by hand for small texts. A cursor is written as goal column, anchor and head,
 * and most expectations compare all three, so a goal kept or dropped by mistake fails too. Where
 * several cursors are passed, their order matters: the last one is the newest. The death tests
 * cover input that must stop the program, namely an empty cursor set and overlapping edits.
 */
#include "components/src/editor/cursor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ulvo_components::editor::cursor {
namespace {

using buffer::TextBuffer;
using buffer::TextEdit;
using ::testing::ElementsAre;

class CursorDeath : public ::testing::Test {
 protected:
  // The threadsafe style runs the test binary again for the dying statement instead of going on
  // from a bare fork, which is unreliable once other threads exist.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// The head may come before the anchor, as in sel(6, 2), which is a selection made backward. No
// goal is set.
EditorCursor sel(std::size_t anchor, std::size_t head) { return {std::nullopt, anchor, head}; }

// Here extend comes before count, the reverse of move_cursor's order, since most calls leave count
// at 0 and just the Lines motion is given one.
EditorCursor moved(const TextBuffer& buffer, EditorCursor cursor, CursorMotion motion, bool extend = false,
                   std::int64_t count = 0) {
  return move_cursor(buffer, cursor, motion, count, extend);
}

TEST(Cursor, VerticalMovesKeepTheirGoalOverShortLines) {
  TextBuffer buffer("0123456789\nabc\n0123456789\nend");
  EditorCursor down = moved(buffer, cursor_at(8), CursorMotion::Down);
  EXPECT_EQ(down, (EditorCursor{8, 14, 14}));  // the end of "abc", goal kept
  // The third line starts at 15, so the kept goal gives 15 + 8 = 23; the clipped column 3 would
  // have given 18.
  EXPECT_EQ(moved(buffer, down, CursorMotion::Down), (EditorCursor{8, 23, 23}));
  // With no line above, the head goes to the text start, and with none below, to the text end
  // (29), yet the goal still records the column it left.
  EXPECT_EQ(moved(buffer, cursor_at(3), CursorMotion::Up), (EditorCursor{3, 0, 0}));
  EXPECT_EQ(moved(buffer, cursor_at(27), CursorMotion::Down), (EditorCursor{1, 29, 29}));
  EXPECT_EQ(moved(buffer, cursor_at(20), CursorMotion::Lines, false, -1000).head, 0u);
  // Two lines down from column 2 is 15 + 2 = 17. Counts far past either end stop at 0 or 29
  // instead of failing.
  EXPECT_EQ(moved(buffer, cursor_at(2), CursorMotion::Lines, false, 2), (EditorCursor{2, 17, 17}));
  EXPECT_EQ(moved(buffer, cursor_at(2), CursorMotion::Lines, true, 1000), (EditorCursor{2, 2, 29}));
  // Any other motion drops the goal.
  EXPECT_EQ(moved(buffer, down, CursorMotion::Left), cursor_at(13));
}

TEST(Cursor, GoalColumnsCountCharsOverWideText) {
  // The middle line holds two CJK chars; the column, not the byte offset, carries over.
  TextBuffer buffer("abcd\n\xE6\x97\xA5\xE6\x9C\xAC\nwxyz");
  // The middle line spans bytes 5 to 11. Column 3 is past its two chars, so the head stops at 11,
  // and the next move gives 12 + 3 = 15. From column 1 the head lands after one three-byte char,
  // at 5 + 3 = 8.
  EditorCursor down = moved(buffer, cursor_at(3), CursorMotion::Down);
  EXPECT_EQ(down, (EditorCursor{3, 11, 11}));
  EXPECT_EQ(moved(buffer, down, CursorMotion::Down), (EditorCursor{3, 15, 15}));
  EXPECT_EQ(moved(buffer, cursor_at(1), CursorMotion::Down).head, 8u);
}

TEST(Cursor, HorizontalMotions) {
  // The first line's text begins at 4 and its break is at 17; the second line runs from 18 to 25.
  // LineStart goes to 4 first and switches between 4 and 0 when pressed there. Left and Right
  // without extend collapse a selection to its start or end, whichever way it was made, and do not
  // step further.
  TextBuffer buffer("    indented text\nfoo bar");
  struct Case {
    EditorCursor from;
    CursorMotion motion;
    bool extend;
    EditorCursor to;
  } cases[] = {
      {cursor_at(9), CursorMotion::LineStart, false, cursor_at(4)},
      {cursor_at(4), CursorMotion::LineStart, false, cursor_at(0)},
      {cursor_at(0), CursorMotion::LineStart, false, cursor_at(4)},
      {cursor_at(20), CursorMotion::LineEnd, false, cursor_at(25)},
      {cursor_at(20), CursorMotion::DocumentStart, true, sel(20, 0)},
      {cursor_at(2), CursorMotion::DocumentEnd, false, cursor_at(25)},
      {sel(2, 6), CursorMotion::Left, false, cursor_at(2)},
      {sel(2, 6), CursorMotion::Right, false, cursor_at(6)},
      {sel(6, 2), CursorMotion::Right, false, cursor_at(6)},
      {sel(2, 6), CursorMotion::Left, true, sel(2, 5)},
      {sel(2, 6), CursorMotion::Up, false, {6, 0, 0}},
      {sel(4, 12), CursorMotion::WordLeft, false, cursor_at(4)},  // from the head, not the start
      {cursor_at(19), CursorMotion::WordRight, true, sel(19, 21)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(moved(buffer, c.from, c.motion, c.extend), c.to)
        << c.from.anchor << ".." << c.from.head << " motion " << static_cast<int>(c.motion);
  }
}

TEST(Cursor, MovesSkipHiddenLinesVertically) {
  TextBuffer buffer("a\nb\nc\nd");
  bool flags[] = {false, true, true, false};
  auto result = move_cursors(buffer, {cursor_at(0), cursor_at(6)}, CursorMotion::Down, 0, false, true, flags);
  EXPECT_EQ(result, (std::vector<EditorCursor>{{0, 6, 6}, {0, 7, 7}}));
  bool last_hidden[] = {false, false, false, true};
  // A head that cannot move further stays on the hidden line.
  EXPECT_EQ(move_cursors(buffer, {cursor_at(4)}, CursorMotion::Down, 0, false, true, last_hidden)[0].head, 7u);
  EXPECT_EQ(move_cursors(buffer, {cursor_at(0)}, CursorMotion::Down, 0, false, false, flags)[0].head, 2u);
}

// Selections that merely touch stay apart, while overlapping ones become one that covers both: 8
// to 2 and 4 to 12 give 12 to 2, in the direction of the one starting first. The order given
// counts: an empty cursor at 0 beside 0 to 10 stays if it came first, but is absorbed if it came
// last.
TEST(Cursor, NormalizingSortsMergesAndKeepsTheNewestLast) {
  struct Case {
    std::vector<EditorCursor> given;
    std::vector<EditorCursor> normalized;
  } cases[] = {
      {{cursor_at(5), sel(0, 10)}, {sel(0, 10)}},
      {{cursor_at(0), sel(0, 10)}, {cursor_at(0), sel(0, 10)}},
      {{sel(0, 10), cursor_at(0)}, {sel(0, 10)}},
      {{cursor_at(3), cursor_at(3)}, {cursor_at(3)}},
      {{sel(0, 5), sel(5, 8)}, {sel(0, 5), sel(5, 8)}},
      {{sel(0, 5), cursor_at(5)}, {sel(0, 5), cursor_at(5)}},
      {{sel(8, 2), sel(4, 12)}, {sel(12, 2)}},
      {{sel(2, 8), sel(12, 4)}, {sel(2, 12)}},
      {{cursor_at(9), cursor_at(1), cursor_at(5)}, {cursor_at(1), cursor_at(9), cursor_at(5)}},
      {{cursor_at(1), sel(0, 3), cursor_at(7)}, {sel(0, 3), cursor_at(7)}},
  };
  for (const auto& c : cases) EXPECT_EQ(normalize_cursors(c.given), c.normalized);
  // A merge drops the goal.
  EXPECT_EQ(normalize_cursors({{4, 2, 2}, {7, 2, 2}}), (std::vector<EditorCursor>{cursor_at(2)}));
  // A lone cursor merges with nothing, so its goal of 4 survives.
  EXPECT_EQ(normalize_cursors({{4, 2, 2}}), (std::vector<EditorCursor>{{4, 2, 2}}));
}

TEST_F(CursorDeath, AnEmptyCursorSetStopsTheProgram) {
  // The text is matched against what the dying process writes to stderr, so a crash for another
  // reason does not pass.
  EXPECT_DEATH(normalize_cursors({}), "an editor keeps at least one cursor");
  EXPECT_DEATH(newest_cursor({}), "an editor keeps a cursor");
}

TEST(Cursor, EditsApplyTogetherAndLeaveOneCursorEach) {
  TextBuffer buffer("0123456789");
  // Edit offsets refer to the text before any of them, and cursors come back in the order the
  // edits were given. The first ends at 5 + 1 for "a" + 1 for the growth of the edit before it,
  // which is 7.
  auto cursors = apply_text_edits(buffer, {{5, 5, "a"}, {0, 2, "xyz"}});
  EXPECT_EQ(buffer.text(), "xyz234a56789");
  EXPECT_EQ(cursors, (std::vector<EditorCursor>{cursor_at(7), cursor_at(3)}));

  TextBuffer same("ab");
  // Insertions at one offset keep their given order and go before the replacement that starts
  // there. The last cursor is at 4 because the new char takes two bytes after "XY".
  cursors = apply_text_edits(same, {{1, 1, "X"}, {1, 1, "Y"}, {0, 1, ""}, {1, 2, "\xC3\xA9"}});
  EXPECT_EQ(same.text(), "XY\xC3\xA9");
  EXPECT_EQ(cursors, (std::vector<EditorCursor>{cursor_at(1), cursor_at(2), cursor_at(0), cursor_at(4)}));
  EXPECT_THAT(same.line_starts(), ElementsAre(0));

  TextBuffer lines("a\nb");
  apply_text_edits(lines, {{1, 1, "\n"}, {3, 3, "\n"}});
  EXPECT_THAT(lines.line_starts(), ElementsAre(0, 2, 3, 5));
}

TEST_F(CursorDeath, OverlappingEditsStopTheProgram) {
  TextBuffer buffer("0123456789");
  EXPECT_DEATH(apply_text_edits(buffer, {{0, 4, ""}, {2, 6, ""}}), "edits do not overlap");
  // An insertion strictly inside a replaced range counts as overlap, unlike one at its edge.
  EXPECT_DEATH(apply_text_edits(buffer, {{3, 5, ""}, {4, 4, "x"}}), "edits do not overlap");
}

TEST(Cursor, CursorLinesLeaveOutASelectionEndAtColumnZero) {
  TextBuffer buffer("l0\nl1\nl2\nl3\nl4\n");
  EXPECT_THAT(cursor_lines(buffer, {sel(6, 12)}), ElementsAre(2, 3));
  EXPECT_THAT(cursor_lines(buffer, {cursor_at(12)}), ElementsAre(4));
  EXPECT_THAT(cursor_lines(buffer, {sel(13, 4), cursor_at(5)}), ElementsAre(1, 2, 3, 4, 1));
}

TEST(Cursor, PressesSetCursorsByClickCountAndModifiers) {
  TextBuffer buffer("foo bar\nlast line");
  // The newest cursor carries a goal so that the cases can tell a shift press, which extends it
  // and drops the goal, from an alt press, which leaves it as it is and adds another.
  std::vector<EditorCursor> three{cursor_at(0), cursor_at(4), {2, 9, 9}};
  struct Case {
    // The fields are offset, click count, shift and alt. Seven clicks act like three, and the
    // modifiers are then ignored.
    TextPress press;
    std::vector<EditorCursor> cursors;
    bool drag;
  } cases[] = {
      {{5, 1, false, false}, {cursor_at(5)}, true},
      {{5, 2, false, false}, {sel(4, 7)}, false},
      {{5, 3, false, false}, {sel(0, 8)}, false},
      {{10, 3, false, false}, {sel(8, 17)}, false},  // the last line runs to the text end
      {{5, 7, true, true}, {sel(0, 8)}, false},
      {{12, 1, true, false}, {cursor_at(0), cursor_at(4), sel(9, 12)}, false},
      {{12, 1, true, true}, {cursor_at(0), cursor_at(4), sel(9, 12)}, false},  // shift wins over alt
      {{12, 1, false, true}, {cursor_at(0), cursor_at(4), {2, 9, 9}, cursor_at(12)}, false},
  };
  for (const auto& c : cases) {
    TextPressResult result = cursors_after_text_press(buffer, three, c.press);
    EXPECT_EQ(result.cursors, c.cursors) << c.press.offset << " x" << c.press.click_count;
    EXPECT_EQ(result.starts_drag_selection, c.drag) << c.press.offset << " x" << c.press.click_count;
  }
}

}  // namespace
}  // namespace ulvo_components::editor::cursor
