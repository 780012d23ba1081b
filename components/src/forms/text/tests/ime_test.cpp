#include "components/src/forms/text/ime.h"

#include <gtest/gtest.h>

#include "components/src/forms/text/tests/input_window.h"
#include "libs/ulvo-gui/testing/input_method_harness.h"

namespace ulvo_components::forms::text::ime {
namespace {

using testing::Events;
using testing::InputWindow;
using ulvo_gui::Utf16Selection;
using E = TextInputEvent;

TEST(TextInputInputMethod, AComposedPhraseIsOneChangeAndOneUndoStep) {
  InputWindow w;
  auto input = w.add();
  w.focus(input);
  w.set_text(input, "> ");
  w.w.harness.advance_ms(2000);  // no typing run to join
  w.take_events(input);
  for (const char* preedit : {"ni", "nih", "nihao"}) {
    ulvo_gui::testing::compose(w.window(), preedit);
    w.w.harness.run_until_idle();
  }
  EXPECT_EQ(w.read(input).text, "> nihao");
  EXPECT_EQ(w.read(input).marked_range, (ByteRange{2, 7}));
  EXPECT_EQ(w.take_events(input), Events{});  // owners see nothing while it is composed

  ulvo_gui::testing::commit_composition(w.window(), "\u4f60\u597d");
  w.w.harness.run_until_idle();
  EXPECT_EQ(w.read(input).text, "> \u4f60\u597d");
  EXPECT_FALSE(w.read(input).marked_range.has_value());
  EXPECT_EQ(w.take_events(input), Events{E::Changed});
  ASSERT_EQ(w.read(input).undo_stack.size(), 1u);
  w.edit(input, text_input_undo);
  EXPECT_EQ(w.read(input).text, "> ");
}

TEST(TextInputInputMethod, RangesCrossInUtf16AndAreKeptInBytes) {
  InputWindow w;
  auto input = w.add();
  w.focus(input);
  w.set_text(input, "a\U0001F600b");
  auto handler = text_input_handler(input.downgrade());
  w.edit(input, [](TextInput& self, TextInputContext& cx) { text_input_select_range(self, 0, 6, cx); });
  EXPECT_EQ(handler->selected_text_range(w.app()), (Utf16Selection{{0, 4}, false}));
  auto read = handler->text_for_range({1, 3}, w.app());
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->text, "\U0001F600");
  EXPECT_EQ(read->range, (Utf16Range{1, 3}));
  // An end inside the surrogate pair takes the whole character.
  EXPECT_EQ(handler->text_for_range({0, 2}, w.app())->text, "a\U0001F600");

  // Composing after the emoji: marked 3..5 in UTF-16 is 5..7 in bytes.
  w.edit(input, [](TextInput& self, TextInputContext& cx) { text_input_select_range(self, 5, 5, cx); });
  w.app().update([&](ulvo_gui::App& app) { handler->replace_and_mark_text_in_range(std::nullopt, "ni", Utf16Range{1, 1}, app); });
  EXPECT_EQ(w.read(input).text, "a\U0001F600nib");
  EXPECT_EQ(w.read(input).marked_range, (ByteRange{5, 7}));
  EXPECT_EQ(handler->marked_text_range(w.app()), (Utf16Range{3, 5}));
  EXPECT_EQ(w.read(input).selection, (ByteRange{6, 6}));  // the caret inside the composition
  // Unmark keeps the composed text as one edit.
  w.take_events(input);
  w.app().update([&](ulvo_gui::App& app) { handler->unmark_text(app); });
  EXPECT_EQ(w.read(input).text, "a\U0001F600nib");
  EXPECT_FALSE(handler->marked_text_range(w.app()).has_value());
  EXPECT_EQ(w.take_events(input), Events{E::Changed});
}

TEST(TextInputInputMethod, ACancelledCompositionLeavesTheTextAsItWas) {
  InputWindow w;
  auto input = w.add([](TextInput i) {
    i.max_length = 3;
    return i;
  });
  w.focus(input);
  w.set_text(input, "ab");
  w.take_events(input);
  ulvo_gui::testing::compose(w.window(), "xyz");  // a composition is shown whole, past the limit
  w.w.harness.run_until_idle();
  EXPECT_EQ(w.read(input).text, "abxyz");
  ulvo_gui::testing::cancel_composition(w.window());
  w.w.harness.run_until_idle();
  EXPECT_EQ(w.read(input).text, "ab");
  EXPECT_EQ(w.read(input).selection, (ByteRange{2, 2}));
  EXPECT_EQ(w.take_events(input), Events{});
  // Committed, it obeys the limit.
  ulvo_gui::testing::compose(w.window(), "xyz");
  ulvo_gui::testing::commit_composition(w.window(), "xyz");
  w.w.harness.run_until_idle();
  EXPECT_EQ(w.read(input).text, "abx");
}

// What the input method is told about the focused input, by its kind.
TEST(TextInputInputMethod, TheInputMethodLearnsTheKindAndAMaskedInputShowsItBulletsOnly) {
  InputWindow w;
  auto line = w.add();
  auto lines = w.add([](TextInput i) { return text_input_rows(std::move(i), 3, 8); });
  auto secret = w.add([](TextInput i) {
    i.masked = true;
    return i;
  });
  w.set_text(secret, "e\u0301\U0001F600xy");  // four clusters, five UTF-16 units, 9 bytes
  const auto hidden = Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase;
  struct Case {
    const ulvo_gui::Entity<TextInput>* input;
    Qt::InputMethodHints hints;
  };
  for (const Case& c : {Case{&line, Qt::ImhNone}, Case{&lines, Qt::ImhMultiLine}, Case{&secret, hidden}}) {
    w.focus(*c.input);
    EXPECT_EQ(Qt::InputMethodHints::fromInt(ulvo_gui::testing::query_input_method(w.window(), Qt::ImHints).toInt()), c.hints);
  }

  // The bullets and the caret among them: after the second cluster is after the second bullet.
  w.edit(secret, [](TextInput& self, TextInputContext& cx) { text_input_select_range(self, 7, 7, cx); });
  w.w.harness.run_until_idle();
  const QString bullets = QString::fromUtf8("\u2022\u2022\u2022\u2022");
  EXPECT_EQ(ulvo_gui::testing::query_input_method(w.window(), Qt::ImSurroundingText).toString(), bullets);
  EXPECT_EQ(ulvo_gui::testing::query_input_method(w.window(), Qt::ImCursorPosition).toInt(), 2);
  EXPECT_EQ(ulvo_gui::testing::query_input_method(w.window(), Qt::ImTextBeforeCursor).toString(), bullets.left(2));
  // A replacement counted in bullets lands on the clusters they stand for: the one before the caret goes.
  ulvo_gui::testing::commit_replacing(w.window(), "", -1, 1);
  w.w.harness.run_until_idle();
  EXPECT_EQ(w.read(secret).text, "e\u0301xy");
  EXPECT_EQ(w.read(secret).selection, (ByteRange{3, 3}));
}

}  // namespace
}  // namespace ulvo_components::forms::text::ime
