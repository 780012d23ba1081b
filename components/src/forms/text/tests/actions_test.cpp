/*
 * Drives text inputs in a test window with key presses and checks the resulting text, the events
 * each input raised and the log messages under one target. Events queue up per input until
 * `take_events` hands them over, so a test that checks them first drains what its setup raised and
 * only then presses the key in question.
 */
#include "components/src/forms/text/actions.h"

#include <gtest/gtest.h>

#include "components/src/forms/text/tests/input_window.h"
#include "tests/support/log_capture.h"

namespace ulvo_components::forms::text::actions {
namespace {

using testing::Events;
using testing::InputWindow;
using E = TextInputEvent;

constexpr std::string_view kTarget = "ulvo_components::forms::text::actions";

TEST(TextInputActions, EnterSubmitsOnlyTheFocusedSingleLineInput) {
  InputWindow w;
  auto first = w.add();
  auto second = w.add();
  w.focus(second);
  w.set_text(second, "query");
  // Both queues are emptied so that after enter `second` holds exactly one event and `first` none,
  // which shows that the key reached the focused input alone.
  w.take_events(first);
  w.take_events(second);
  ulvo_test::LogCapture log;
  w.w.input.keystrokes("enter");
  EXPECT_EQ(w.take_events(second), Events{E::Submitted});
  EXPECT_EQ(w.take_events(first), Events{});
  EXPECT_EQ(w.read(second).text, "query");
  EXPECT_EQ(log.messages(kTarget), std::vector<std::string>{"text input: submitted"});
  // shift-enter types nothing in a single-line input and submits nothing.
  w.w.input.keystrokes("shift-enter");
  EXPECT_EQ(w.read(second).text, "query");
  EXPECT_EQ(w.take_events(second), Events{});
}

TEST(TextInputActions, AMultiLineInputTakesLineFeedsAndSubmitsOnSecondaryEnter) {
  InputWindow w;
  auto body = w.add([](TextInput i) { return text_input_rows(std::move(i), 3, 8); });
  w.focus(body);
  w.w.input.type_text("a");
  w.w.input.keystrokes("enter");
  w.w.input.type_text("b");
  w.w.input.keystrokes("shift-enter");
  EXPECT_EQ(w.read(body).text, "a\nb\n");
  w.take_events(body);
  ulvo_test::LogCapture log;
  w.w.input.keystrokes("secondary-enter");
  EXPECT_EQ(w.take_events(body), Events{E::Submitted});
  EXPECT_EQ(log.messages(kTarget), std::vector<std::string>{"text input: submitted"});
}

TEST(TextInputActions, UndoAndBothRedoKeys) {
  InputWindow w;
  auto input = w.add();
  w.focus(input);
  w.w.input.type_text("ab");
  w.w.input.keystrokes("backspace secondary-z");
  EXPECT_EQ(w.read(input).text, "ab");
  w.w.input.keystrokes("ctrl-y");
  EXPECT_EQ(w.read(input).text, "a");
  w.w.input.keystrokes("secondary-z secondary-shift-z");
  EXPECT_EQ(w.read(input).text, "a");
  // Typing "ab" was one undo step: the first undo brings back the deleted "b", the second removes
  // both letters at once.
  w.w.input.keystrokes("secondary-z secondary-z");
  EXPECT_EQ(w.read(input).text, "");
}

}  // namespace
}  // namespace ulvo_components::forms::text::actions
