#include "libs/ulvo-gui/input_method.h"

#include <gtest/gtest.h>

#include <QInputMethodEvent>
#include <QRectF>

#include <memory>

#include "libs/ulvo-gui/div.h"
#include "libs/ulvo-gui/input_method_qt.h"
#include "libs/ulvo-gui/interaction.h"
#include "libs/ulvo-gui/testing/input_method_harness.h"
#include "libs/ulvo-gui/testing/stand_in_input.h"
#include "libs/ulvo-gui/testing/window_harness.h"
#include "libs/ulvo-gui/view.h"

namespace ulvo_gui {
namespace {

using testing::StandInInput;

// "a" 1 byte, "é" 2, "你" 3, "😀" 4 bytes and a surrogate pair, "b" 1.
const std::string mixed = "a\xC3\xA9\xE4\xBD\xA0\xF0\x9F\x98\x80" "b";

// The characters of the sample start at bytes 0, 1, 3, 6 and 10 and at units 0, 1, 2, 3 and 5; the
// ends are byte 11 and unit 6. The tables below follow from these.
TEST(InputMethodTest, Utf16OffsetsConvertToBytesAndBack) {
  EXPECT_EQ(utf16_length(mixed), 6u);
  struct Case {
    std::size_t units, bytes;
  };
  // 4 lies inside the surrogate pair: the character is passed; past the end is the length.
  for (auto c : {Case{0, 0}, Case{1, 1}, Case{2, 3}, Case{3, 6}, Case{4, 10}, Case{5, 10}, Case{6, 11}, Case{99, 11}})
    EXPECT_EQ(utf16_to_byte_offset(mixed, c.units), c.bytes) << c.units;
  // Unit 4 is absent here, since no character boundary in bytes corresponds to the middle of a
  // surrogate pair. Byte 99 is past the end and gives the full length, 6.
  for (auto c : {Case{0, 0}, Case{1, 1}, Case{2, 3}, Case{3, 6}, Case{5, 10}, Case{6, 11}, Case{6, 99}})
    EXPECT_EQ(byte_to_utf16_offset(mixed, c.bytes), c.units) << c.bytes;
  // Units 2 to 5 hold the three-byte character and the pair, 3 + 4 bytes, hence bytes 3 to 10.
  EXPECT_EQ(utf16_range_to_bytes(mixed, {2, 5}), (ByteRange{3, 10}));
  EXPECT_EQ(bytes_to_utf16_range(mixed, {3, 10}), (Utf16Range{2, 5}));
  // A stray byte is one unit, as the replacement character it is shown as.
  EXPECT_EQ(utf16_length("a\xFF" "b"), 3u);
  // Two units are the letter and the stray byte, one byte each.
  EXPECT_EQ(utf16_to_byte_offset("a\xFF" "b", 2), 2u);
}

struct InputView {
  // Shared with the test, which reads the text and caret directly while the view goes on drawing
  // the same input.
  std::shared_ptr<StandInInput> input;
  bool focused = true;
  AnyElement render(Window&, Context<InputView>&) {
    return into_any(div().p(px(20)).child(testing::stand_in_input_element(input, 200, focused)));
  }
};

// Opens a window on one input. The window belongs to the harness and is kept here as a plain
// pointer, so it is good only as long as the harness.
struct InputWindow {
  testing::WindowHarness harness;
  std::shared_ptr<StandInInput> input;
  Window* window;

  explicit InputWindow(std::string text, bool focused = true) : input(std::make_shared<StandInInput>(std::move(text))) {
    window = &harness.open([this, focused](Window&, App& app) {
      return AnyView(app.new_entity<InputView>(InputView{input, focused}));
    });
  }
  // Asks through Qt's query, as an input method would, so it gives a rectangle in the window and
  // not the byte offset that the input's own `caret()` returns.
  QRectF caret() { return testing::query_input_method(*window, Qt::ImCursorRectangle).toRectF(); }
};

// The text starts at the padding: (20, 20); every character is 8 pixels wide.
TEST(InputMethodTest, ComposingThenCommittingGivesTextMarkedRangeAndCaret) {
  InputWindow w("ab");
  EXPECT_TRUE(testing::query_input_method(*w.window, Qt::ImEnabled).toBool());
  EXPECT_EQ(w.caret(), QRectF(20 + 2 * 8, 20, 0, 16));
  // The candidate window is told the box of the element that takes the text.
  EXPECT_EQ(testing::query_input_method(*w.window, Qt::ImInputItemClipRectangle).toRectF(),
            QRectF(20, 20, 200, StandInInput::line_height));

  // The second composition replaces the first one's text, so a single "n" remains. The marked part
  // is 1 + 2 bytes, 2 to 5, but two units, 2 to 4.
  testing::compose(*w.window, "n");
  testing::compose(*w.window, "n\xC7\x90");  // "nǐ"
  EXPECT_EQ(w.input->text(), "abn\xC7\x90");
  EXPECT_EQ(w.input->marked(), (ByteRange{2, 5}));
  auto app = &w.harness.app();
  EXPECT_EQ(w.input->marked_text_range(*app), (Utf16Range{2, 4}));
  EXPECT_EQ(w.input->caret(), 5u);
  EXPECT_EQ(w.caret(), QRectF(20 + 4 * 8, 20, 0, 16));
  // The input method is told the committed text only, the caret where its composition starts.
  EXPECT_EQ(testing::query_input_method(*w.window, Qt::ImSurroundingText).toString(), QString("ab"));
  EXPECT_EQ(testing::query_input_method(*w.window, Qt::ImCursorPosition).toInt(), 2);

  // The commit takes the place of the marked three bytes with another three, so the byte caret
  // stays at 5 while the caret in units moves from 4 to 3.
  testing::commit_composition(*w.window, "\xE4\xBD\xA0");  // "你"
  w.harness.run_until_idle();
  EXPECT_EQ(w.input->text(), "ab\xE4\xBD\xA0");
  EXPECT_EQ(w.input->marked(), std::nullopt);
  EXPECT_EQ(w.input->caret(), 5u);
  EXPECT_EQ(w.input->selected_text_range(*app)->head(), 3u);
  EXPECT_EQ(w.caret(), QRectF(20 + 3 * 8, 20, 0, 16));
  EXPECT_EQ(testing::query_input_method(*w.window, Qt::ImSurroundingText).toString(), QString::fromUtf8("ab你"));
  EXPECT_EQ(testing::query_input_method(*w.window, Qt::ImCursorPosition).toInt(), 3);
}

TEST(InputMethodTest, CursorInsideThePreeditAndCancelling) {
  InputWindow w("ab");
  w.input->select({1, 1});
  // The last argument places the cursor after "x" within the composition: the marked range starts
  // at byte 1, so the caret is at 1 + 1 = 2.
  testing::compose(*w.window, "xyz", 1);
  EXPECT_EQ(w.input->text(), "axyzb");
  EXPECT_EQ(w.input->marked(), (ByteRange{1, 4}));
  EXPECT_EQ(w.input->caret(), 2u);

  // Cancelling takes out the marked bytes and leaves the caret where the composition began.
  testing::cancel_composition(*w.window);
  EXPECT_EQ(w.input->text(), "ab");
  EXPECT_EQ(w.input->marked(), std::nullopt);
  EXPECT_EQ(w.input->caret(), 1u);
}

TEST(InputMethodTest, QueriesReportSelectionAnchorAndReplacementCountsFromTheCaret) {
  InputWindow w("hello");
  // Reversed, so the caret is the start of the range and the anchor its end.
  w.input->select({1, 4}, /*reversed=*/true);
  EXPECT_EQ(testing::query_input_method(*w.window, Qt::ImCursorPosition).toInt(), 1);
  EXPECT_EQ(testing::query_input_method(*w.window, Qt::ImAnchorPosition).toInt(), 4);
  EXPECT_EQ(testing::query_input_method(*w.window, Qt::ImCurrentSelection).toString(), QString("ell"));

  // An input method that corrects the word before the caret: replace 2 units before it.
  w.input->select({5, 5});
  QInputMethodEvent event;
  // The start counts from the caret: 5 - 2 = 3, and two units from there are "lo". "hel" stays and
  // "p!" follows it.
  event.setCommitString("p!", -2, 2);
  apply_input_method_event(*w.input, event, w.harness.app());
  EXPECT_EQ(w.input->text(), "help!");
}

TEST(InputMethodTest, TheHintsSayWhatKindOfTextTheInputTakes) {
  InputWindow w("secret");
  struct Case {
    InputKind kind;
    Qt::InputMethodHints hints;
  };
  const Qt::InputMethodHints hidden =
      Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase;
  for (const Case& c : {Case{{}, Qt::ImhNone}, Case{{.multi_line = true}, Qt::ImhMultiLine}, Case{{.hidden = true}, hidden},
                        Case{{.multi_line = true, .hidden = true}, hidden | Qt::ImhMultiLine}}) {
    // Nothing is redrawn between the cases: the hints are worked out from the input's kind when
    // they are asked for.
    w.input->set_kind(c.kind);
    auto hints = Qt::InputMethodHints::fromInt(testing::query_input_method(*w.window, Qt::ImHints).toInt());
    EXPECT_EQ(hints, c.hints) << c.kind.multi_line << c.kind.hidden;
  }
}

TEST(InputMethodTest, AWindowWithoutAFocusedInputTakesNoText) {
  InputWindow w("ab", /*focused=*/false);
  EXPECT_FALSE(testing::query_input_method(*w.window, Qt::ImEnabled).toBool());
  // With no input to go to, the committed text is dropped.
  testing::commit_composition(*w.window, "x");
  EXPECT_EQ(w.input->text(), "ab");
}

// Two inputs: the handler follows focus, and typed text that no binding took goes to it.
struct TwoInputs {
  std::shared_ptr<StandInInput> first, second;
  FocusHandle first_focus, second_focus;
  AnyElement render(Window&, Context<TwoInputs>&) {
    return into_any(div().flex_col().child(testing::stand_in_input_element(first, first_focus))
                        .child(testing::stand_in_input_element(second, second_focus)));
  }
};

TEST(InputMethodTest, TheFocusedInputTakesCompositionAndTypedText) {
  testing::WindowHarness harness;
  auto first = std::make_shared<StandInInput>("one"), second = std::make_shared<StandInInput>("two");
  FocusHandle first_focus, second_focus;
  Window& window = harness.open([&](Window&, App& app) {
    return AnyView(app.new_entity<TwoInputs>(TwoInputs{first, second, first_focus, second_focus}));
  });
  EXPECT_FALSE(testing::query_input_method(window, Qt::ImEnabled).toBool());

  second_focus.focus(window);
  harness.run_until_idle();
  // The input starts with its caret at the end, so the commit follows "two".
  testing::commit_composition(window, "!");
  // Sends one key press as the window would get it and returns whether it was taken. No bindings
  // are set up here, so the letter goes on to the focused input as text.
  auto typed = [&](const char* key) {
    KeyDownEvent event{Keystroke::parse(key).value(), key};
    return WindowInput::key_down(window, event);
  };
  EXPECT_TRUE(typed("x"));
  EXPECT_EQ(second->text(), "two!x");
  EXPECT_EQ(first->text(), "one");

  first_focus.focus(window);
  harness.run_until_idle();
  testing::compose(window, "Ã©");
  EXPECT_EQ(first->text(), "oneÃ©");
  EXPECT_EQ(second->text(), "two!x");
}

}  // namespace
}  // namespace ulvo_gui
