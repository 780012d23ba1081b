/*
 * Checks the text input's editing model: inserting, limits, undo and redo, masking, selection and
 * the caret's blink. Tests add inputs to an InputWindow and change them through its edit call,
 * which supplies the context that the editing functions take. The small helpers here stand for
 * user actions, and results are read from the input's state and from the events it emitted. Taking
 * the events also clears them, so tests do it after the set-up to see only what the next step
 * emits. Time moves only when a test advances the harness clock.
 */
#include "components/src/forms/text.h"

#include <gtest/gtest.h>

#include "components/src/forms/text/edit.h"
#include "components/src/forms/text/ime.h"
#include "components/src/forms/text/tests/input_window.h"
#include "tests/support/log_capture.h"

namespace ulvo_components::forms::text {
namespace {

using testing::Events;
using testing::InputWindow;
using E = TextInputEvent;

// Passed to InputWindow's add as a set-up step; the bounds mean three to eight rows.
TextInput multi_line(TextInput input) { return text_input_rows(std::move(input), 3, 8); }

// Pastes `text` over the selection, as the paste action does.
void paste(InputWindow& w, const ulvo_gui::Entity<TextInput>& input, std::string_view text) {
  w.edit(input, [&](TextInput& self, TextInputContext& cx) { edit::insert_text(self, text, cx); });
}

// One typed keystroke (a commit of the platform's text input), `pause_ms` after the previous one.
void type(InputWindow& w, const ulvo_gui::Entity<TextInput>& input, std::string_view text, int pause_ms = 0) {
  // The clock moves before the edit, so the pause lies between the previous keystroke and this
  // one.
  w.w.harness.advance_ms(pause_ms);
  // No range is given, so the text replaces the current selection, or goes in at the caret when
  // nothing is selected.
  w.edit(input, [&](TextInput& self, TextInputContext& cx) { ime::replace_text_in_range(self, std::nullopt, text, cx); });
}

void undo(InputWindow& w, const ulvo_gui::Entity<TextInput>& input) { w.edit(input, text_input_undo); }

// Offsets count bytes, not characters, and are passed on unchecked so that a test can also give
// bad ones.
void select(InputWindow& w, const ulvo_gui::Entity<TextInput>& input, std::size_t start, std::size_t end) {
  w.edit(input, [&](TextInput& self, TextInputContext& cx) { text_input_select_range(self, start, end, cx); });
}

// A single-line input turns each break character into a space, so "\r\n" leaves two. A multi-line
// input reduces "\r\n" to "\n" but keeps a lone "\r".
TEST(TextInputModel, LineBreaksFollowTheInputsKind) {
  struct Case {
    bool multi;
    std::string pasted, held;
  } cases[] = {
      {false, "a\r\nb", "a  b"},
      {true, "a\r\nb", "a\nb"},
      {true, "a\rb", "a\rb"},
      {false, "a\nb\rc", "a b c"},
  };
  InputWindow w;
  for (const auto& c : cases) {
    auto input = w.add(c.multi ? testing::Setup(multi_line) : testing::Setup());
    paste(w, input, c.pasted);
    EXPECT_EQ(w.read(input).text, c.held) << c.pasted << (c.multi ? " multi-line" : " single-line");
    // The selection is empty and sits after the inserted text, counted in the converted text:
    // "a\r\nb" is four bytes, but the multi-line caret lands at 3.
    EXPECT_EQ(w.read(input).selection, (ByteRange{c.held.size(), c.held.size()}));
  }
}

// The room is the limit less the characters that stay. In the second case "abcd" loses three and
// keeps one, so 5 - 1 = 4 and the whole of "wxyz" fits; in the first the room is 5 - 4 = 1 and
// only "x" goes in.
TEST(TextInputModel, TheLengthLimitCountsCharactersLeftAfterTheReplacedRange) {
  struct Case {
    std::size_t max;
    std::string text;
    ByteRange selection;
    std::string pasted, held;
  } cases[] = {
      {5, "abcd", {4, 4}, "xyz", "abcdx"},
      {5, "abcd", {0, 3}, "wxyz", "wxyzd"},   // room 5 - 1
      {2, "", {0, 0}, "\u00e9\u00e8\u00ea", "\u00e9\u00e8"},  // two-byte letters count once each
      {3, "abc", {3, 3}, "d", "abc"},         // no room: nothing happens
  };
  InputWindow w;
  for (const auto& c : cases) {
    auto input = w.add([&](TextInput i) {
      i.max_length = c.max;
      return i;
    });
    w.set_text(input, c.text);
    select(w, input, c.selection.start, c.selection.end);
    // Setting the text emits a Changed event of its own, which would otherwise be mixed with the
    // paste's.
    w.take_events(input);
    paste(w, input, c.pasted);
    EXPECT_EQ(w.read(input).text, c.held) << c.text << " + " << c.pasted;
    // When there is no room the text stays as it was, and no event may be emitted either.
    EXPECT_EQ(w.take_events(input), c.text == c.held ? Events{} : Events{E::Changed});
  }
}

TEST(TextInputModel, TypingCoalescesWithin900MsAndOtherEditsEndTheRun) {
  InputWindow w;
  auto input = w.add();
  type(w, input, "a");
  type(w, input, "b", 500);
  // The third letter comes 1000 ms after the first but only 500 ms after the second. The 900 ms
  // therefore run from the previous keystroke, and the three letters form one undo step.
  type(w, input, "c", 500);
  EXPECT_EQ(w.read(input).undo_stack.size(), 1u);
  undo(w, input);
  EXPECT_EQ(w.read(input).text, "");

  auto paused = w.add();
  type(w, paused, "a");
  type(w, paused, "b", 1000);
  undo(w, paused);
  EXPECT_EQ(w.read(paused).text, "a");

  // Backspace is its own step and ends the run: undo brings the letter back, then the run goes.
  auto deleted = w.add();
  type(w, deleted, "a");
  type(w, deleted, "b", 100);
  // The text goes "ab", "a", "ac" in three steps: the typed run, the backspace and a new run. The
  // undos below walk back through "a" and "ab" to the empty text.
  w.edit(deleted, edit::backspace);
  type(w, deleted, "c", 100);
  EXPECT_EQ(w.read(deleted).text, "ac");
  undo(w, deleted);
  EXPECT_EQ(w.read(deleted).text, "a");
  undo(w, deleted);
  EXPECT_EQ(w.read(deleted).text, "ab");
  undo(w, deleted);
  EXPECT_EQ(w.read(deleted).text, "");
}

TEST(TextInputModel, AnEditThatChangesNothingRecordsNothingButCollapsesTheSelection) {
  InputWindow w;
  auto input = w.add();
  w.set_text(input, "abc");
  select(w, input, 1, 2);
  w.take_events(input);
  // Types "b" over the selected "b", so the text before and after is the same.
  type(w, input, "b");
  EXPECT_EQ(w.read(input).text, "abc");
  // Setting the text records no history, so an entry here could only come from the keystroke.
  EXPECT_TRUE(w.read(input).undo_stack.empty());
  EXPECT_EQ(w.take_events(input), Events{});
  // The caret ends after the replaced letter, at byte 2, as it would after a real change.
  EXPECT_EQ(w.read(input).selection, (ByteRange{2, 2}));
}

TEST(TextInputModel, UndoRedoAndTheRedoStackEmptiedByANewEdit) {
  InputWindow w;
  auto input = w.add();
  paste(w, input, "one");
  paste(w, input, " two");
  undo(w, input);
  EXPECT_EQ(w.read(input).text, "one");
  w.edit(input, text_input_redo);
  EXPECT_EQ(w.read(input).text, "one two");
  // Puts " two" back on the redo stack, so that the paste that follows has something to discard.
  undo(w, input);
  paste(w, input, "!");
  EXPECT_TRUE(w.read(input).redo_stack.empty());
  w.take_events(input);
  w.edit(input, text_input_redo);  // nothing to redo: nothing happens
  EXPECT_EQ(w.read(input).text, "one!");
  EXPECT_EQ(w.take_events(input), Events{});
}

TEST(TextInputModel, SetTextAlwaysSignalsAndLeavesTheHistoryAlone) {
  InputWindow w;
  auto input = w.add();
  paste(w, input, "draft");
  w.set_text(input, "assigned");
  w.take_events(input);
  // The same text again: the event must come although nothing differs.
  w.set_text(input, "assigned");
  EXPECT_EQ(w.take_events(input), Events{E::Changed});
  // "assigned" is eight bytes long, so the caret stands at its end.
  EXPECT_EQ(w.read(input).selection, (ByteRange{8, 8}));
  // Undo goes back to before the last edit, not to before the assignment.
  undo(w, input);
  // The paste's step holds the empty text from before "draft", and that is what comes back.
  // Neither assignment left a step in between.
  EXPECT_EQ(w.read(input).text, "");
  // Assigned text keeps its line breaks and is not blocked by disabling.
  w.edit(input, [](TextInput& self, TextInputContext& cx) {
    self.disabled = true;
    text_input_set_text(self, "a\nb", cx);
  });
  EXPECT_EQ(w.read(input).text, "a\nb");
  // Bytes that are not UTF-8 (a name read from a repository, say) come in as replacement
  // characters, so every offset stays on a character.
  w.set_text(input, "a\xff\xfe" "b");
  EXPECT_EQ(w.read(input).text, "a\ufffd\ufffd" "b");
}

// The text goes in before the input is disabled, so there is something to delete and a step to
// undo. Paste, backspace, undo and composition must each leave "kept" alone and emit nothing.
TEST(TextInputModel, ADisabledInputIgnoresEditsUndoAndComposition) {
  InputWindow w;
  auto input = w.add();
  paste(w, input, "kept");
  w.edit(input, [](TextInput& self, TextInputContext&) { self.disabled = true; });
  w.take_events(input);
  paste(w, input, "x");
  w.edit(input, edit::backspace);
  undo(w, input);
  w.edit(input, [](TextInput& self, TextInputContext& cx) {
    ime::replace_and_mark_text_in_range(self, std::nullopt, "ni", std::nullopt, cx);
  });
  EXPECT_EQ(w.read(input).text, "kept");
  EXPECT_EQ(w.take_events(input), Events{});
}

// Neither bytes nor code points give the right count. A letter with a combining accent is one
// bullet, and three emoji joined by U+200D are also one, so with the "!" that case shows two.
TEST(TextInputModel, MaskingShowsOneBulletPerGraphemeCluster) {
  InputWindow w;
  auto input = w.add([](TextInput i) {
    i.masked = true;
    return i;
  });
  struct Case {
    std::string text, shown;
  } cases[] = {
      {"e\u0301", "\u2022"},
      {"a\U0001F600b", "\u2022\u2022\u2022"},
      {"\U0001F468\u200D\U0001F469\u200D\U0001F467!", "\u2022\u2022"},
      {"", ""},
  };
  for (const auto& c : cases) {
    w.set_text(input, c.text);
    EXPECT_EQ(text_input_display_text(w.read(input)), c.shown) << c.text;
  }
}

TEST(TextInputModel, ABadSelectionFromOutsideIsLoggedAndIgnored) {
  InputWindow w;
  auto input = w.add();
  w.set_text(input, "h\u00e9llo");
  // A valid selection, exactly the two bytes of é, set before the log starts. It must still be
  // there after the three bad requests.
  select(w, input, 1, 3);
  ulvo_test::LogCapture log;
  select(w, input, 3, 1);
  select(w, input, 2, 3);   // inside the two bytes of é
  select(w, input, 0, 99);  // past the end
  EXPECT_EQ(log.messages("ulvo_components::forms::text"),
            (std::vector<std::string>{"text input: no selection 3..1 in 6 bytes", "text input: no selection 2..3 in 6 bytes",
                                      "text input: no selection 0..99 in 6 bytes"}));
  EXPECT_EQ(w.read(input).selection, (ByteRange{1, 3}));
}

// Both bounds are inclusive. A minimum of zero rows is refused just like a minimum above the
// maximum.
TEST(TextInputModelDeathTest, EmptyRowBoundsStopTheProgram) {
  EXPECT_DEATH(text_input_rows(TextInput{}, 0, 3), "text rows 0..=3 are empty");
  EXPECT_DEATH(text_input_rows(TextInput{}, 4, 2), "text rows 4..=2 are empty");
}

TEST(TextInputModel, TheCaretBlinksOnlyWhileFocusedAndMotionIsAllowed) {
  InputWindow w;
  auto input = w.add();
  w.focus(input);
  EXPECT_TRUE(w.read(input).focused);
  EXPECT_TRUE(w.read(input).cursor_visible);
  // The caret changes state every 530 ms: hidden at 530, shown at 1060 and hidden again at 1590,
  // which is where the caret move below finds it.
  w.w.harness.advance_ms(530);
  EXPECT_FALSE(w.read(input).cursor_visible);
  w.w.harness.advance_ms(530);
  EXPECT_TRUE(w.read(input).cursor_visible);
  w.w.harness.advance_ms(530);
  // A caret move shows the caret for a whole period again.
  w.edit(input, edit::move_left);
  EXPECT_TRUE(w.read(input).cursor_visible);
  // One millisecond short of a period counted from the caret move. The caret is still shown here
  // and hidden one millisecond later, so the move restarted the period.
  w.w.harness.advance_ms(529);
  EXPECT_TRUE(w.read(input).cursor_visible);
  w.w.harness.advance_ms(1);
  EXPECT_FALSE(w.read(input).cursor_visible);

  ulvo_gui::blur(w.window());
  // Lets the window handle the loss of focus before the input's state is read.
  w.w.harness.run_until_idle();
  EXPECT_FALSE(w.read(input).focused);
  EXPECT_FALSE(w.read(input).blink_task.has_value());

  // Set while the input has no focus, so the next focus must start no blink task and the caret
  // stays shown.
  w.w.set_theme([](theme::Theme& t) { t.reduced_motion = true; });
  w.focus(input);
  EXPECT_FALSE(w.read(input).blink_task.has_value());
  w.w.harness.advance_ms(2000);
  EXPECT_TRUE(w.read(input).cursor_visible);
  // The events gathered over the whole test: caret moves and blinking add none to the focus
  // changes.
  EXPECT_EQ(w.take_events(input), (Events{E::Focused, E::Blurred, E::Focused}));
}

}  // namespace
}  // namespace ulvo_components::forms::text
