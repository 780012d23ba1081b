#include "components/src/forms/text/edit.h"

#include <gtest/gtest.h>

#include "components/src/forms/text/tests/input_window.h"

namespace ulvo_components::forms::text::edit {
namespace {

using testing::Events;
using testing::InputWindow;

const std::string kFamily = "\U0001F468\u200D\U0001F469\u200D\U0001F467";  // three people joined: one cluster

TEST(TextInputPositions, GraphemeStepsKeepClustersWhole) {
  struct Case {
    std::string text;
    std::size_t from, prev, next;
  } cases[] = {
      {"e\u0301x", 0, 0, 3},               // a letter and its combining accent
      {"e\u0301x", 3, 0, 4},
      {"e\u0301x", 2, 0, 3},               // inside a cluster: its start, its end
      {"a" + kFamily + "b", 19, 1, 20},
      {"a" + kFamily + "b", 1, 0, 19},
      {"", 0, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(prev_grapheme_boundary(c.text, c.from), c.prev) << c.text << " @" << c.from;
    EXPECT_EQ(next_grapheme_boundary(c.text, c.from), c.next) << c.text << " @" << c.from;
  }
}

TEST(TextInputPositions, WordStopsAreSegmentsThatAreNotAllWhiteSpace) {
  EXPECT_EQ(word_start_before("foo, bar", 8), 5u);
  EXPECT_EQ(word_start_before("foo, bar", 5), 3u);
  EXPECT_EQ(word_start_before("foo, bar", 3), 0u);
  EXPECT_EQ(word_start_before("foo, bar", 0), 0u);
  EXPECT_EQ(word_start_before("foo.bar baz", 7), 0u);  // a full stop between letters joins them
  EXPECT_EQ(word_end_after("  foo", 0), 5u);           // white space is not a stop
  EXPECT_EQ(word_end_after("foo, bar", 3), 4u);        // the comma is
  EXPECT_EQ(word_end_after("foo  ", 3), 5u);           // no stop after: the end
  EXPECT_EQ(word_start_before("a\u00a0\u3000b", 7), 6u);  // no-break and ideographic spaces are white space
  EXPECT_EQ(line_start("ab\ncd", 4), 3u);
  EXPECT_EQ(line_start("ab\ncd", 3), 3u);
  EXPECT_EQ(line_end("ab\ncd", 1), 2u);
  EXPECT_EQ(line_end("ab\ncd", 3), 5u);
}

TEST(TextInputEditing, KeysMoveByClusterWordAndLine) {
  InputWindow w;
  auto input = w.add([](TextInput i) { return text_input_rows(std::move(i), 3, 8); });
  w.focus(input);
  auto& keys = w.w.input;
  w.set_text(input, "foo, bar");
  keys.keystrokes("ctrl-left");
  EXPECT_EQ(w.read(input).head(), 5u);
  keys.keystrokes("ctrl-left");
  EXPECT_EQ(w.read(input).head(), 3u);
  keys.keystrokes("ctrl-left");
  EXPECT_EQ(w.read(input).head(), 0u);
  keys.keystrokes("ctrl-right ctrl-right");
  EXPECT_EQ(w.read(input).head(), 4u);

  w.set_text(input, "abcd");
  w.edit(input, [](TextInput& self, TextInputContext& cx) { text_input_select_range(self, 1, 3, cx); });
  keys.keystrokes("left");
  EXPECT_EQ(w.read(input).selection, (ByteRange{1, 1}));
  w.edit(input, [](TextInput& self, TextInputContext& cx) { text_input_select_range(self, 1, 3, cx); });
  keys.keystrokes("right");
  EXPECT_EQ(w.read(input).selection, (ByteRange{3, 3}));

  // Selecting back past the anchor turns the selection round.
  keys.keystrokes("shift-right shift-left shift-left shift-left");
  EXPECT_EQ(w.read(input).selection, (ByteRange{1, 3}));
  EXPECT_TRUE(w.read(input).selection_reversed);
  EXPECT_EQ(w.read(input).head(), 1u);

  // Home and end go by the lines of the text.
  w.set_text(input, "ab\ncd");
  keys.keystrokes("home");
  EXPECT_EQ(w.read(input).head(), 3u);
  keys.keystrokes("shift-end");
  EXPECT_EQ(w.read(input).selection, (ByteRange{3, 5}));
  keys.keystrokes("ctrl-a");
  EXPECT_EQ(w.read(input).selection, (ByteRange{0, 5}));
}

TEST(TextInputEditing, DeletionsTakeWholeClustersAndDoNothingAtTheEdges) {
  InputWindow w;
  auto input = w.add();
  w.focus(input);
  auto& keys = w.w.input;
  w.set_text(input, "a" + kFamily);
  keys.keystrokes("backspace");
  EXPECT_EQ(w.read(input).text, "a");
  w.set_text(input, "e\u0301x");
  keys.keystrokes("home delete");
  EXPECT_EQ(w.read(input).text, "x");
  w.take_events(input);
  keys.keystrokes("home backspace end delete");
  EXPECT_EQ(w.read(input).text, "x");
  EXPECT_EQ(w.take_events(input), Events{});

  w.set_text(input, "foo, bar");
  keys.keystrokes("ctrl-backspace");
  EXPECT_EQ(w.read(input).text, "foo, ");
  keys.keystrokes("ctrl-backspace");
  EXPECT_EQ(w.read(input).text, "foo");  // the comma is a stop, the space after it is not
}

TEST(TextInputEditing, RowsUpAndDownFromTheLayout) {
  InputWindow w;
  auto input = w.add([](TextInput i) { return text_input_rows(std::move(i), 3, 8); });
  w.focus(input);
  auto& keys = w.w.input;
  w.set_text(input, "abc\nabc\nabcde");
  w.edit(input, [](TextInput& self, TextInputContext& cx) { text_input_select_range(self, 6, 6, cx); });  // "ab|c"
  keys.keystrokes("up");
  EXPECT_EQ(w.read(input).head(), 2u);
  keys.keystrokes("up");
  EXPECT_EQ(w.read(input).head(), 0u);  // above the first row: the start
  keys.keystrokes("down");
  EXPECT_EQ(w.read(input).head(), 4u);
  keys.keystrokes("down down");
  EXPECT_EQ(w.read(input).head(), 13u);  // below the last row: the end
  // The column is taken afresh: from the end of the long row, up lands at the end of the short one.
  keys.keystrokes("shift-up");
  EXPECT_EQ(w.read(input).selection, (ByteRange{7, 13}));

  // A single-line input: down is its end, whatever the layout says; select up from the first row
  // reaches the start.
  auto single = w.add();
  w.focus(single);
  w.set_text(single, "abc");
  keys.keystrokes("home down");
  EXPECT_EQ(w.read(single).head(), 3u);
  keys.keystrokes("shift-up");
  EXPECT_EQ(w.read(single).selection, (ByteRange{0, 3}));
}

TEST(TextInputEditing, TheClipboardNeverSeesAMaskedText) {
  InputWindow w;
  auto plain = w.add();
  auto secret = w.add([](TextInput i) {
    i.masked = true;
    return i;
  });
  auto& keys = w.w.input;
  w.focus(plain);
  w.set_text(plain, "copy me");
  keys.keystrokes("ctrl-a ctrl-c");
  EXPECT_EQ(w.desktop->read_clipboard_text(), "copy me");
  keys.keystrokes("end shift-left ctrl-x");
  EXPECT_EQ(w.read(plain).text, "copy m");
  EXPECT_EQ(w.desktop->read_clipboard_text(), "e");

  w.focus(secret);
  w.set_text(secret, "hunter2");
  keys.keystrokes("ctrl-a ctrl-c ctrl-x");
  EXPECT_EQ(w.desktop->read_clipboard_text(), "e");
  EXPECT_EQ(w.read(secret).text, "hunter2");
  keys.keystrokes("ctrl-v");
  EXPECT_EQ(w.read(secret).text, "e");

  // An empty clipboard pastes nothing.
  w.desktop->write_clipboard_text("");
  w.take_events(secret);
  keys.keystrokes("ctrl-v");
  EXPECT_EQ(w.read(secret).text, "e");
  EXPECT_EQ(w.take_events(secret), Events{});
}

}  // namespace
}  // namespace ulvo_components::forms::text::edit
