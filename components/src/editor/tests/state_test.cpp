/*
 * Checks the editor's own state: the defaults of a new editor, the caret blink tied to focus, the
 * chat prompt, and leaving read-only mode. Blink tests move the harness clock instead of waiting.
 * Chat and read-only tests subscribe to the editor's events and compare both these and the log
 * lines.
 */
#include "components/src/editor/state.h"

#include "components/src/editor/tests/editor_fixture.h"
#include "tests/support/log_capture.h"

namespace ulvo_components::editor::testing {
namespace {

using forms::text::TextInput;
using forms::text::TextInputContext;
using forms::text::TextInputEvent;
using state::CodeEditorEvent;

class EditorStateTest : public EditorTest {
 protected:
  bool caret() { return read().caret_visible; }
};

TEST_F(EditorStateTest, ANewEditorHasItsDefaults) {
  // Takes the place of the fixture's editor, so read() below looks at the new one.
  editor_ = state::code_editor_new("text", window(), app());
  const CodeEditor& e = read();
  EXPECT_EQ(e.cursors, (std::vector<EditorCursor>{EditorCursor{}}));
  EXPECT_TRUE(e.history.undo.empty() && e.history.redo.empty());
  EXPECT_FALSE(e.read_only);
  EXPECT_EQ(e.language_label, "Plain text");
  EXPECT_EQ(e.indent_width, 4u);
  // This is 64 * 1024 * 1024.
  EXPECT_EQ(e.history_limit, 67'108'864u);
  EXPECT_EQ(e.chat_input.read(app()).placeholder, "Ask to change this code");
  EXPECT_EQ(e.subscriptions.size(), 3u);
}

TEST_F(EditorStateTest, TheCaretBlinksOnlyWhileFocusedAndMotionIsFull) {
  open("ab|");
  EXPECT_TRUE(read().focused);
  harness_.advance_ms(530);
  EXPECT_FALSE(caret());
  harness_.advance_ms(530);
  EXPECT_TRUE(caret());
  // Losing focus stops the blink where it is and ends a drag selection.
  harness_.advance_ms(530);
  update([](CodeEditor& e, Context<CodeEditor>&) { e.selecting = true; });
  ulvo_gui::blur(window());
  harness_.run_until_idle();
  EXPECT_FALSE(read().focused);
  EXPECT_FALSE(read().selecting);
  // A blink still running would flip three times in 2000 ms (at 530, 1060 and 1590) and leave the
  // caret visible.
  harness_.advance_ms(2000);
  EXPECT_FALSE(caret());
  focus();  // shown at once again
  EXPECT_TRUE(caret());

  app().update_global<theme::Theme>([](theme::Theme& t, ulvo_gui::App&) { t.reduced_motion = true; });
  // The theme setting is read when the blink restarts: the caret is shown and no task is kept.
  // Three flips would have hidden it by the end of the wait.
  update([](CodeEditor& e, Context<CodeEditor>& cx) { state::restart_caret_blink(e, cx); });
  harness_.advance_ms(2000);
  EXPECT_TRUE(caret());
  EXPECT_FALSE(read().blink_task);
}

TEST_F(EditorStateTest, AChatPromptIsTrimmedSentAndTakenOutOfTheInput) {
  open("|");
  std::vector<CodeEditorEvent> events;
  // The handle stays in a local so that the subscription lasts for the whole test.
  auto subscription = app().subscribe<CodeEditorEvent>(
      editor_, [&](auto, const CodeEditorEvent& event, ulvo_gui::App&) { events.push_back(event); });
  auto submit = [&](std::string text) {
    read().chat_input.update(app(), [&](TextInput& input, TextInputContext& cx) {
      forms::text::text_input_set_text(input, text, cx);
      cx.emit(TextInputEvent::Submitted);
    });
    // Lets the submitted event reach the editor, and the editor's own event reach the test, before
    // anything is compared.
    harness_.run_until_idle();
  };
  ulvo_test::LogCapture log;
  submit("  \t ");
  EXPECT_TRUE(events.empty());
  // A blank prompt is not sent, and the input keeps its text as typed.
  EXPECT_EQ(read().chat_input.read(app()).text, "  \t ");
  submit("  make it  faster \n");
  // Just the ends are trimmed; the two spaces inside the prompt stay.
  EXPECT_EQ(events, (std::vector<CodeEditorEvent>{{.kind = CodeEditorEvent::Kind::ChatAsked, .prompt = "make it  faster"}}));
  EXPECT_EQ(read().chat_input.read(app()).text, "");
  EXPECT_EQ(log.messages("ulvo_components::editor::state"), std::vector<std::string>{"code editor: asked make it  faster"});
}

TEST_F(EditorStateTest, MakeEditableTurnsReadOnlyOffWithAnEvent) {
  open("|");
  update([](CodeEditor& e, Context<CodeEditor>&) { e.read_only = true; });
  std::vector<CodeEditorEvent::Kind> events;
  auto subscription = app().subscribe<CodeEditorEvent>(
      editor_, [&](auto, const CodeEditorEvent& event, ulvo_gui::App&) { events.push_back(event.kind); });
  ulvo_test::LogCapture log;
  update([](CodeEditor& e, Context<CodeEditor>& cx) { state::make_editable(e, cx); });
  EXPECT_FALSE(read().read_only);
  EXPECT_EQ(events, std::vector<CodeEditorEvent::Kind>{CodeEditorEvent::Kind::MadeEditable});
  EXPECT_EQ(log.messages(), std::vector<std::string>{"code editor: read only false"});
}

}  // namespace
}  // namespace ulvo_components::editor::testing
