/*
 * Draws inputs in a test window and checks what they show and how they answer the mouse, through
 * sampled pixels, field heights, scroll offsets, selections and the accessibility tree. Mouse
 * positions mostly come from the input's current layout, so a test sets the text first, then asks
 * for the window point of a byte offset and clicks there. Presses in quick succession add up to
 * double and triple clicks, so the click test advances the harness clock wherever a new count has
 * to start.
 */
#include "components/src/forms/text/element.h"

#include <gtest/gtest.h>

#include "components/src/forms/text/tests/input_window.h"
#include "libs/ulvo-gui/accessibility.h"

namespace ulvo_components::forms::text::element {
namespace {

using testing::InputWindow;
using ulvo_components::testing::near_color;
using ulvo_components::testing::to_qcolor;
using ulvo_gui::Bounds;
using ulvo_gui::ElementId;
using ulvo_gui::MouseButton;
using ulvo_gui::Point;

ElementId input_id(int index) { return ElementId("input", index); }

// The window point in the middle of the caret place at `offset`.
Point at_offset(InputWindow& w, const ulvo_gui::Entity<TextInput>& input, std::size_t offset) {
  auto caret = text_input_caret_bounds(w.read(input), offset);
  EXPECT_TRUE(caret.has_value());
  // A failed expectation does not end the test, so an offset without a caret place falls back to
  // the window's origin rather than dereferencing an empty optional.
  return caret ? Point{caret->origin.x, caret->origin.y + caret->size.height / 2} : Point{};
}

// The input must have been laid out before, as the height is read from its last layout.
float line_height(InputWindow& w, const ulvo_gui::Entity<TextInput>& input) {
  return w.read(input).last_layout->line_height;
}

TEST(TextInputElement, PlaceholderCaretAndSelectionAreDrawn) {
  InputWindow w({320, 140}, 300);
  auto empty = w.add([](TextInput i) { return text_input_placeholder(std::move(i), "Summary (required)"); });
  auto caret = w.add();
  auto selected = w.add();
  w.set_text(caret, "caret at the end");
  w.set_text(selected, "a selected word");
  w.edit(selected, [](TextInput& self, TextInputContext& cx) { text_input_select_range(self, 2, 10, cx); });
  w.focus(caret);
  // All three inputs have to be in their final state by now, since every colour check below
  // samples this one image. It is sampled at window coordinates without scaling.
  QImage image = w.w.save("text-input");

  // The placeholder: subtle text, no selection, the caret place at the left edge.
  const auto& palette = w.w.palette();
  Bounds field = w.w.bounds(input_id(0));
  EXPECT_EQ(text_input_caret_bounds(w.read(empty), 0)->origin, field.origin);
  bool subtle = false;
  // Looks through the first 60 units of the field for one pixel near the subtle colour. The
  // comparison with the window's corner pixel keeps a background that happens to lie within the
  // tolerance from passing as text.
  for (int x = static_cast<int>(field.left()); x < field.left() + 60 && !subtle; ++x)
    for (int y = static_cast<int>(field.top()); y < field.bottom(); ++y)
      subtle |= near_color(image.pixelColor(x, y), to_qcolor(palette.fg_subtle), 40) &&
                image.pixelColor(x, y) != image.pixelColor(0, 0);
  EXPECT_TRUE(subtle);

  // The caret in the focus colour at the end of the focused input's text.
  auto caret_place = text_input_caret_bounds(w.read(caret), w.read(caret).text.size());
  // The cast truncates, so adding 0.5 picks the nearest pixel column; the caret is narrow enough
  // for a neighbouring column to miss it.
  QColor at_caret = image.pixelColor(static_cast<int>(caret_place->origin.x + 0.5f),
                                     static_cast<int>(caret_place->origin.y + caret_place->size.height / 2));
  EXPECT_TRUE(near_color(at_caret, to_qcolor(palette.focus), 40));

  // The selection's colour between its ends; the unfocused input draws no caret.
  Point inside = at_offset(w, selected, 6);
  // Offset 6 falls between two letters inside the selected 2..10, and the sample is taken 6 pixels
  // above the row's middle, so that it meets the fill rather than a letter.
  EXPECT_TRUE(near_color(image.pixelColor(static_cast<int>(inside.x), static_cast<int>(inside.y) - 6),
                         to_qcolor(palette.selection), 40));

  // Clicking an empty input anywhere puts the caret at 0.
  w.w.input.click(Point{field.right() - 5, field.top() + 3});
  EXPECT_EQ(w.read(empty).selection, (ByteRange{0, 0}));
  EXPECT_TRUE(w.read(empty).focused);
}

TEST(TextInputElement, ASingleLineInputScrollsItsCaretIntoViewAndBackOnBlur) {
  InputWindow w({300, 100}, 100);
  auto input = w.add();
  w.focus(input);
  w.w.input.type_text("a line typed well past the width of its field");
  const TextInput& typed = w.read(input);
  Bounds field = w.w.bounds(input_id(0));
  EXPECT_GT(typed.scroll_offset.x, 0);
  auto caret = text_input_caret_bounds(typed, typed.text.size());
  EXPECT_LE(caret->origin.x, field.right());
  EXPECT_GE(caret->origin.x, field.left());
  w.w.save("text-input-scrolled");
  w.w.input.keystrokes("home");
  EXPECT_EQ(w.read(input).scroll_offset.x, 0);
  w.w.input.keystrokes("end");
  EXPECT_GT(w.read(input).scroll_offset.x, 0);
  // Blurring sends no input through the harness, so pending work is run explicitly before the
  // offset is read.
  ulvo_gui::blur(w.window());
  w.w.harness.run_until_idle();
  EXPECT_EQ(w.read(input).scroll_offset, (Point{0, 0}));
}

TEST(TextInputElement, AMultiLineInputGrowsFromItsLeastRowsToItsMostThenScrolls) {
  InputWindow w({300, 400}, 200);
  auto input = w.add([](TextInput i) { return text_input_rows(std::move(i), 3, 8); });
  float lh = line_height(w, input);
  EXPECT_NEAR(w.w.bounds(input_id(0)).size.height, 3 * lh, 1);  // layout rounds to whole pixels
  w.set_text(input, "1\n2\n3\n4\n5");
  EXPECT_NEAR(w.w.bounds(input_id(0)).size.height, 5 * lh, 1);
  w.focus(input);
  w.set_text(input, "1\n2\n3\n4\n5\n6\n7\n8\n9\n10");
  w.w.redraw();
  EXPECT_NEAR(w.w.bounds(input_id(0)).size.height, 8 * lh, 1);
  // Ten lines in a field of at most eight rows leave two rows scrolled out above, because the
  // caret is at the end of the text.
  EXPECT_NEAR(w.read(input).scroll_offset.y, 2 * lh, 1);  // the last row at the bottom
  w.w.save("text-input-rows");
  // Left collapses the full selection to its start, so the caret moves to offset 0 and the view
  // has to follow it back to the top.
  w.w.input.keystrokes("ctrl-a left");
  EXPECT_FLOAT_EQ(w.read(input).scroll_offset.y, 0);
  // A long line wraps into rows of its own.
  w.set_text(input, "words that wrap at the width of the input into more rows than one, and then some more "
                    "words, so that they take five rows or so");
  // The text has no line feed, so without wrapping the field would stay at its least height of
  // three rows; more than 3.5 needs at least a fourth.
  EXPECT_GT(w.w.bounds(input_id(0)).size.height, 3.5f * lh);
}

TEST(TextInputElement, ClickCountsPickCaretWordAndLineAndADragLeavingKeepsExtending) {
  InputWindow w({400, 200}, 300);
  auto input = w.add([](TextInput i) { return text_input_rows(std::move(i), 2, 4); });
  // Byte offsets used below: "alpha" is 0..5, the spaces 5..8, "beta" 8..12, the line feed is at
  // 12 and "gamma" is 13..18.
  w.set_text(input, "alpha   beta\ngamma");
  auto& mouse = w.w.input;

  mouse.click(at_offset(w, input, 2));
  EXPECT_EQ(w.read(input).selection, (ByteRange{2, 2}));
  EXPECT_TRUE(w.read(input).focused);
  // Without the pause the earlier click would count towards the next press, and the double click
  // would become a triple one.
  w.w.harness.advance_ms(1000);
  mouse.double_click(at_offset(w, input, 9));
  EXPECT_EQ(w.read(input).selection, (ByteRange{8, 12}));  // "beta"
  w.w.harness.advance_ms(1000);
  mouse.double_click(at_offset(w, input, 6));
  EXPECT_EQ(w.read(input).selection, (ByteRange{5, 8}));  // the run of spaces
  w.w.harness.advance_ms(1000);
  Bounds field = w.w.bounds(input_id(0));
  mouse.double_click(Point{field.right() - 2, field.bottom() - 2});  // past the end
  EXPECT_EQ(w.read(input).selection, (ByteRange{18, 18}));
  w.w.harness.advance_ms(1000);
  Point on_first = at_offset(w, input, 3);
  // No time passes between the double click and the single one, so together they count as three
  // and select the line, without its line feed at 12.
  mouse.double_click(on_first);
  mouse.click(on_first);
  EXPECT_EQ(w.read(input).selection, (ByteRange{0, 12}));  // the whole first line

  // Shift-click extends from the caret.
  w.w.harness.advance_ms(1000);
  mouse.click(at_offset(w, input, 1));
  // This press also follows at once, yet it extends by character: a word selection would have
  // given 0..5 instead of 1..4.
  mouse.click(at_offset(w, input, 4), MouseButton::Left, ulvo_gui::Modifiers{.shift = true});
  EXPECT_EQ(w.read(input).selection, (ByteRange{1, 4}));

  // A drag from inside that leaves the element, over the rest of the window.
  w.w.harness.advance_ms(1000);
  mouse.mouse_down(at_offset(w, input, 1));
  mouse.mouse_move(Point{field.left() + 40, field.bottom() + 60});
  EXPECT_TRUE(w.read(input).selecting);
  EXPECT_EQ(w.read(input).selection, (ByteRange{1, 18}));  // below the text: its end
  // The anchor stays at 1 while the head jumps from 18 to 0, so the range becomes 0..1 with its
  // head at the front, which is what the reversed flag records.
  mouse.mouse_move(Point{field.left() - 30, field.top() - 30});
  EXPECT_EQ(w.read(input).selection, (ByteRange{0, 1}));
  EXPECT_TRUE(w.read(input).selection_reversed);
  // The release happens outside the element and must still end the drag; otherwise later moves
  // would go on changing the selection.
  mouse.mouse_up(Point{field.left() - 30, field.top() - 30});
  EXPECT_FALSE(w.read(input).selecting);
}

TEST(TextInputElement, RightPressesKeepASelectionTheyFallInAndADisabledInputTakesNoPress) {
  InputWindow w;
  auto input = w.add();
  w.set_text(input, "keep this selection");
  w.edit(input, [](TextInput& self, TextInputContext& cx) { text_input_select_range(self, 5, 9, cx); });
  // Offset 7 lies within the selected 5..9, so the range survives; 12 lies outside it, so that
  // press places the caret there instead.
  w.w.input.click(at_offset(w, input, 7), MouseButton::Right);
  EXPECT_EQ(w.read(input).selection, (ByteRange{5, 9}));
  EXPECT_TRUE(w.read(input).focused);
  w.w.input.click(at_offset(w, input, 12), MouseButton::Right);
  EXPECT_EQ(w.read(input).selection, (ByteRange{12, 12}));

  auto disabled = w.add([](TextInput i) {
    i.disabled = true;
    return i;
  });
  w.set_text(disabled, "read only");
  // Being disabled blocks presses, not selection from code, so there is a range here that a press
  // could wrongly change.
  w.edit(disabled, [](TextInput& self, TextInputContext& cx) { text_input_select_range(self, 0, 4, cx); });
  for (MouseButton button : {MouseButton::Left, MouseButton::Right}) {
    w.w.harness.advance_ms(1000);
    w.w.input.click(at_offset(w, disabled, 6), button);
    EXPECT_EQ(w.read(disabled).selection, (ByteRange{0, 4}));
    EXPECT_FALSE(w.read(disabled).focused);
  }
  // The pointer still rests on the disabled input after the last press, and that decides the
  // cursor.
  EXPECT_EQ(ulvo_gui::cursor_style(w.window()), ulvo_gui::CursorStyle::NotAllowed);
}

TEST(TextInputElement, AMaskedInputMapsBulletsToClustersAndHidesItsValue) {
  InputWindow w;
  auto secret = w.add([](TextInput i) {
    i.masked = true;
    return text_input_accessible_label(std::move(i), "Password");
  });
  auto named = w.add([](TextInput i) { return text_input_placeholder(std::move(i), "Author"); });
  auto unnamed = w.add([](TextInput i) { return i; });
  w.set_text(secret, "e\u0301\U0001F600xy");  // clusters end at 3, 7, 8, 9
  w.set_text(named, "Ann");
  w.set_text(unnamed, "origin");
  // A bullet takes 3 bytes in UTF-8. Text offset 7 is the end of the second cluster, so two
  // bullets precede it and the drawn offset is 6; `text_offset` maps 6 back to 7.
  EXPECT_EQ(drawn_offset(w.read(secret), 7), 6u);
  EXPECT_EQ(text_offset(w.read(secret), 6), 7u);
  // Between the second and third bullet: after the second cluster of the hidden text.
  auto between = text_input_caret_bounds(w.read(secret), 7);
  w.w.input.click(Point{between->origin.x + 0.5f, between->origin.y + between->size.height / 2});
  EXPECT_EQ(w.read(secret).selection, (ByteRange{7, 7}));

  // A double click selects all of it: a word would tell where the hidden text breaks.
  w.w.input.double_click(at_offset(w, secret, 7));
  EXPECT_EQ(w.read(secret).selection, (ByteRange{0, 9}));

  std::vector<ulvo_gui::AccessibleProperties> fields;
  for (const auto& node : ulvo_gui::accessibility_tree(w.window()))
    if (node.properties.role == ulvo_gui::AccessibleRole::TextInput) fields.push_back(node.properties);
  // Asserted rather than expected, because the checks below index into the list and rely on the
  // nodes coming in the order the inputs were added.
  ASSERT_EQ(fields.size(), 3u);
  EXPECT_EQ(fields[0].name, "Password");
  EXPECT_EQ(fields[0].value, "");
  EXPECT_EQ(fields[1].name, "Author");  // the placeholder names an input without a label
  EXPECT_EQ(fields[1].value, "Ann");
  EXPECT_EQ(fields[2].name, "");  // neither: no name, and never its text in place of one
  EXPECT_EQ(fields[2].value, "origin");
}

}  // namespace
}  // namespace ulvo_components::forms::text::element
