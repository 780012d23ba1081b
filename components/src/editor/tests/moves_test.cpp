/*
 * Checks the commands that move, add or select with cursors, and those that fold lines and toggle
 * breakpoints. Each test opens a text with the cursors marked in it, runs a command through
 * update, and compares the marked text, the fold set or the log lines. Commands work from the
 * newest cursor, so head_line and newest_cursor_row look at that one.
 */
#include "components/src/editor/moves.h"

#include "components/src/editor/tests/editor_fixture.h"
#include "tests/support/log_capture.h"

namespace ulvo_components::editor::testing {
namespace {

using cursor::CursorMotion;

class MovesTest : public EditorTest {
 protected:
  void select_next() { update([](CodeEditor& e, Context<CodeEditor>& cx) { moves::select_next_occurrence(e, cx); }); }
  void motion(CursorMotion m, std::int64_t count = 0) {
    update([=](CodeEditor& e, Context<CodeEditor>& cx) { moves::run_cursor_motion(e, m, count, false, cx); });
  }
  // A buffer line, which folding does not change; newest_cursor_row gives the display row instead.
  std::size_t head_line() { return read().text.line_of(state::newest(read()).head); }
};

TEST_F(MovesTest, SelectNextTakesTheWordThenEachOccurrenceAndWrapsUntilAllHaveOne) {
  open("foo xfoo f|oo");
  select_next();
  EXPECT_EQ(shown(), "foo xfoo [foo]");
  select_next();  // nothing after it: from the start
  EXPECT_EQ(shown(), "[foo] xfoo [foo]");
  select_next();  // inside a longer word too
  EXPECT_EQ(shown(), "[foo] x[foo] [foo]");
  // Each occurrence already has a selection, so this call adds no fourth one.
  select_next();
  EXPECT_EQ(read().cursors.size(), 3u);
}

TEST_F(MovesTest, FoldingMovesBodyCursorsToTheHeaderAndDownSkipsTheBody) {
  // The cursor stands in the body that is about to be hidden, so folding has to move it to a place
  // that stays visible: the end of the header.
  open("a {\n  b|\n  c\n}\nd");
  ulvo_test::LogCapture log;
  update([](CodeEditor& e, Context<CodeEditor>& cx) { moves::fold_at_cursor(e, cx); });
  EXPECT_EQ(shown(), "a {|\n  b\n  c\n}\nd");
  EXPECT_EQ(read().folds, std::set<std::size_t>{0});
  EXPECT_EQ(log.messages(), std::vector<std::string>{"code editor: folded {0}"});
  motion(CursorMotion::Down);
  EXPECT_EQ(head_line(), 3u);
  EXPECT_EQ(moves::newest_cursor_row(read()), 1u);  // the body's rows are gone
  update([](CodeEditor& e, Context<CodeEditor>& cx) { moves::toggle_fold(e, 0, cx); });
  EXPECT_TRUE(read().folds.empty());
  EXPECT_EQ(moves::newest_cursor_row(read()), 3u);
  // A line that starts no fold is ignored without a word.
  update([](CodeEditor& e, Context<CodeEditor>& cx) { moves::toggle_fold(e, 4, cx); });
  EXPECT_EQ(log.messages().size(), 2u);
}

TEST_F(MovesTest, APageIsTwentyLinesWhateverTheText) {
  std::string lines;
  for (int i = 0; i < 200; ++i) lines += "line\n";
  open("|" + lines);
  motion(CursorMotion::Lines, 20);
  EXPECT_EQ(head_line(), 20u);
  motion(CursorMotion::Lines, -20);
  EXPECT_EQ(head_line(), 0u);
  open("|a\nb\nc\nd\ne");
  motion(CursorMotion::Lines, 20);
  // Five lines give 4 as the last index, so a move of 20 stops there.
  EXPECT_EQ(head_line(), 4u);
}

TEST_F(MovesTest, SelectRangeRefusesAMidCharacterRangeWithALogLine) {
  open("é|x");
  ulvo_test::LogCapture log;
  // 'é' takes bytes 0 and 1, so 1 falls inside it and the whole request is dropped, leaving the
  // cursor as it was.
  update([](CodeEditor& e, Context<CodeEditor>& cx) { moves::select_range(e, 1, 3, cx); });
  EXPECT_EQ(shown(), "é|x");
  EXPECT_EQ(log.messages(), std::vector<std::string>{"code editor: no selection 1..3 in 3 bytes"});
  // A start after the end is allowed: the anchor goes to 3 and the head to 0, which shows as a
  // reversed selection.
  update([](CodeEditor& e, Context<CodeEditor>& cx) { moves::select_range(e, 3, 0, cx); });
  EXPECT_EQ(shown(), "]éx[");
  update([](CodeEditor& e, Context<CodeEditor>& cx) { moves::go_to_line(e, 0, cx); });
  EXPECT_EQ(shown(), "|éx");
}

TEST_F(MovesTest, CursorsAddedAboveAndBelowStopAtTheEnds) {
  open("ab\nc|d");
  update([](CodeEditor& e, Context<CodeEditor>& cx) { moves::add_cursor_vertically(e, true, cx); });
  // The cursor is already on the last line, so nothing is added below it.
  EXPECT_EQ(read().cursors.size(), 1u);
  update([](CodeEditor& e, Context<CodeEditor>& cx) { moves::add_cursor_vertically(e, false, cx); });
  EXPECT_EQ(shown(), "a|b\nc|d");
  // The added cursor becomes the newest one, at the same column 1 on the line above.
  EXPECT_EQ(state::newest(read()).head, 1u);
}

TEST_F(MovesTest, BreakpointsToggleAndLogTheWholeSet) {
  open("|");
  ulvo_test::LogCapture log;
  for (int i = 0; i < 2; ++i) update([](CodeEditor& e, Context<CodeEditor>& cx) { moves::toggle_breakpoint(e, 3, cx); });
  EXPECT_TRUE(read().breakpoints.empty());
  EXPECT_EQ(log.messages(), (std::vector<std::string>{"code editor: breakpoints {3}", "code editor: breakpoints {}"}));
}

}  // namespace
}  // namespace ulvo_components::editor::testing
