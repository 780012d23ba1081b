/*
 * Tests the framed input field around a text input: its measures, border colours, focus by a press
 * on the padding, rows and clear button. `FieldWindow` owns the text input and rebuilds the field
 * from it at each frame, so a test changes the input or a captured variable, redraws, and then
 * reads bounds and pixels. It also counts change events. Text is either set directly or typed, and
 * typing is what fills the undo history.
 */
#include "components/src/forms/input.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "components/src/tests/widget_window.h"
#include "libs/ulvo-gui/div.h"

namespace ulvo_components::forms::input {
namespace {

using text::TextInput;
using text::TextInputContext;
using text::TextInputEvent;
using ulvo_components::testing::near_color;
using ulvo_components::testing::to_qcolor;
using ulvo_components::testing::WidgetWindow;
using ulvo_gui::AnyElement;
using ulvo_gui::App;
using ulvo_gui::Bounds;
using ulvo_gui::Entity;
using ulvo_gui::Point;
using ulvo_gui::Window;

// A window showing one field, built by `make` from the field's input at every frame.
struct FieldWindow {
  using Make = std::function<Input(Entity<TextInput>)>;

  // The input needs the window and app of `w`, so it can only be created in the body, after `w`
  // exists. `setup` may alter the new input before it becomes an entity.
  explicit FieldWindow(Make make_field, std::function<TextInput(TextInput)> setup = {})
      : make(std::move(make_field)),
        w([this](Window&, App&) {
          auto column = ulvo_gui::div().flex().flex_col().p(ulvo_gui::px(10)).w(ulvo_gui::px(260));
          // Until the constructor's body has created the input there is nothing to build the field
          // from, and a frame is just the empty column.
          if (input) column = std::move(column).child(make(*input).id("field"));
          return AnyElement(std::move(column));
        }) {
    input = w.app().new_entity<TextInput>([&](TextInputContext& cx) {
      TextInput made = text::text_input_new(w.window(), cx);
      return setup ? setup(std::move(made)) : std::move(made);
    });
    // The subscription lasts as long as `changed` holds it, and its callback writes to this
    // object.
    changed = w.app().subscribe<TextInputEvent>(*input, [this](Entity<TextInput>, const TextInputEvent& e, App&) {
      if (e == TextInputEvent::Changed) ++changes;
    });
    // Brings in the field, which could not be part of a frame before the input existed.
    w.redraw();
  }
  // Members are destroyed in reverse order, so `w` and its app would go before the two handles.
  // Dropping them here releases them while the app is still alive.
  ~FieldWindow() {
    changed.reset();
    input.reset();
  }

  const TextInput& read() { return input->read(w.app()); }
  void set_text(std::string_view text) {
    input->update(w.app(), [&](TextInput& self, TextInputContext& cx) { text::text_input_set_text(self, text, cx); });
    // Lets the events and the new frame that follow from the update happen before the test reads
    // anything.
    w.harness.run_until_idle();
  }
  // The colour of the frame's border, in the middle of its top edge.
  QColor border() {
    Bounds field = w.bounds("field");
    // Half a pixel down is the middle of the one-pixel border line.
    return w.pixel({field.center().x, field.top() + 0.5f});
  }

  // Declared before `w`, whose builder calls it.
  Make make;
  std::optional<Entity<TextInput>> input;
  ulvo_gui::Subscription changed;
  int changes = 0;
  WidgetWindow w;
};

// A step of size and a step of density both add 4 px of height in these rows: 20 at 0 and 0, 28 at
// 1 and 1 or 0 and 2, 36 at 2 and 2.
TEST(InputField, SizeStepsAndDensityGiveHeightAndPadding) {
  struct Case {
    std::uint8_t size, density;
    float height, padding;
  } cases[] = {{1, 1, 28, 12}, {0, 0, 20, 6}, {2, 2, 36, 18}, {0, 2, 28, 10}};
  for (const auto& c : cases) {
    EXPECT_EQ(field_metrics(c.size, c.density).height, c.height);
    EXPECT_EQ(field_metrics(c.size, c.density).padding_x, c.padding);
  }
  // Two of the rows are also measured in a real window, to show that the drawn field follows the
  // computed numbers.
  for (const auto& c : {cases[0], cases[1]}) {
    FieldWindow f([size = c.size](Entity<TextInput> input) { return Input(input).size(size); });
    f.w.set_theme([&](theme::Theme& t) { t.density = c.density; });
    Bounds field = f.w.bounds("field");
    Bounds text = f.w.bounds("ulvo-text-input");
    EXPECT_FLOAT_EQ(field.size.height, c.height);
    // For the first row the text starts 1 + 12 = 13 px from the field's edge, for the second 1 + 6
    // = 7 px.
    EXPECT_FLOAT_EQ(text.left() - field.left(), 1 + c.padding);  // the border, then the padding
    EXPECT_NEAR(text.center().y, field.center().y, 1);         // centred in the row
  }
}

// Danger wins over focus: the field keeps its focus when it turns invalid, yet the border changes
// colour.
TEST(InputField, TheBorderShowsFocusAndDangerAndADisabledFieldIsSunken) {
  // Captured by reference and read at each build, so setting it takes effect with the next redraw.
  bool invalid = false;
  FieldWindow f([&](Entity<TextInput> input) { return Input(input).invalid(invalid); });
  const auto& palette = f.w.palette();
  EXPECT_TRUE(near_color(f.border(), to_qcolor(palette.border_strong), 12));
  f.read().focus_handle.focus(f.w.window());
  f.w.harness.run_until_idle();
  EXPECT_TRUE(near_color(f.border(), to_qcolor(palette.focus), 12));
  f.w.save("input-field-focused");
  invalid = true;
  f.w.redraw();
  EXPECT_TRUE(near_color(f.border(), to_qcolor(palette.danger), 12));  // even while focused
  f.w.save("input-field-invalid");

  FieldWindow off([](Entity<TextInput> input) { return Input(input).clearable(); },
                  [](TextInput i) {
                    // Disabling belongs to the text input and not to the field, so it is set while
                    // the input is made.
                    i.disabled = true;
                    return i;
                  });
  // An empty field has no clear button in any case, so the check below needs a field with text.
  off.set_text("cannot change");
  Bounds field = off.w.bounds("field");
  // Four pixels in from the right edge is inside the padding, so the background is read and not a
  // letter.
  EXPECT_TRUE(near_color(off.w.pixel({field.right() - 4, field.center().y}), to_qcolor(palette.sunken), 3));
  EXPECT_FALSE(off.w.harness.bounds("input-clear").has_value());
  off.w.save("input-field-disabled");
}

// The caret is put at 4, inside the text, because a press treated as one on the text's start would
// move it to 0. The press lands 4 px in, on the padding left of the leading element.
TEST(InputField, APressOnThePaddingFocusesWithoutMovingTheCaret) {
  FieldWindow f([](Entity<TextInput> input) {
    return Input(input).leading(AnyElement(ulvo_gui::div().id("lead").w(ulvo_gui::px(16)).h(ulvo_gui::px(16))));
  });
  f.set_text("some text");
  f.input->update(f.w.app(), [](TextInput& self, TextInputContext& cx) { text::text_input_select_range(self, 4, 4, cx); });
  Bounds field = f.w.bounds("field");
  f.w.input.click(Point{field.left() + 4, field.center().y});
  EXPECT_TRUE(f.read().focused);
  // An empty range is a caret, here still between the two words.
  EXPECT_EQ(f.read().selection, (ulvo_gui::ByteRange{4, 4}));
  // The leading element comes first, the text input after it and the gap.
  EXPECT_GT(f.w.bounds("ulvo-text-input").left(), f.w.bounds("lead").right());
}

TEST(InputField, AMultiLineFieldAlignsToTheTopWithVerticalPadding) {
  FieldWindow f([](Entity<TextInput> input) { return Input(input).trailing_text("kg"); },
                [](TextInput i) { return text::text_input_rows(std::move(i), 3, 8); });
  Bounds field = f.w.bounds("field");
  Bounds text = f.w.bounds("ulvo-text-input");
  // One pixel of border and six of padding. The bottom edge has the same inset, with a pixel of
  // tolerance.
  EXPECT_FLOAT_EQ(text.top() - field.top(), 1 + 6);
  EXPECT_NEAR(field.bottom() - text.bottom(), 1 + 6, 1);
  f.w.save("input-field-rows");
}

TEST(InputField, TheClearButtonShowsWithTextAndEmptiesTheFieldKeepingFocus) {
  FieldWindow f([](Entity<TextInput> input) { return Input(input).clearable(); });
  EXPECT_FALSE(f.w.harness.bounds("input-clear").has_value());  // nothing to clear
  f.w.input.click("field");
  // Typed and not set, so that there is an undo history for the clear button to leave alone.
  f.w.input.type_text("abc");
  ASSERT_TRUE(f.w.harness.bounds("input-clear").has_value());
  Bounds clear = f.w.bounds("input-clear");
  EXPECT_LE(clear.right(), f.w.bounds("field").right());
  // Its tooltip is the library's "Clear".
  f.w.input.mouse_move(clear.center());
  // Long enough for the tooltip to open and be part of the picture.
  f.w.harness.advance_ms(2000);
  f.w.save("input-field-clearable");

  // Typing has raised the count already; from here it counts what the clear button does.
  f.changes = 0;
  f.w.input.click("input-clear");
  EXPECT_EQ(f.read().text, "");
  EXPECT_EQ(f.read().selection, (ulvo_gui::ByteRange{0, 0}));
  // Emptying three letters is one change, not one per letter.
  EXPECT_EQ(f.changes, 1);
  EXPECT_TRUE(f.read().focus_handle.is_focused(f.w.window()));
  EXPECT_FALSE(f.read().undo_stack.empty());  // the history is left as it was
  EXPECT_FALSE(f.w.harness.bounds("input-clear").has_value());
}

}  // namespace
}  // namespace ulvo_components::forms::input
