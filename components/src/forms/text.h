#pragma once
// `TextInput`: every typed field of the program, single-line or multi-line. One entity holds a
// UTF-8 string, the selection, an input-method composition, its own undo history and the
// blinking caret; every change of the text passes through `text_input_replace`.
//
//   auto input = app.new_entity<TextInput>([&](Context<TextInput>& cx) {
//     return text_input_rows(text_input_placeholder(text_input_new(window, cx), "Message"), 3, 8);
//   });
//   auto sub = cx.subscribe<TextInputEvent>(input, [](Owner&, auto, TextInputEvent e, auto&) { … });
//   … render `ulvo_gui::view(input)`, or the framed field of forms/input.h around it.
//
// Positions are byte offsets into the text, always on character boundaries; length limits count
// characters (Unicode scalar values); masking and caret steps count grapheme clusters.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "libs/ulvo-gui/app.h"
#include "libs/ulvo-gui/element.h"
#include "libs/ulvo-gui/focus.h"
#include "libs/ulvo-gui/geometry.h"
#include "libs/ulvo-gui/input_method.h"
#include "libs/ulvo-gui/task.h"
#include "libs/ulvo-gui/text_style.h"
#include "libs/ulvo-gui/text_system.h"

namespace ulvo_gui {
class Window;
}

namespace ulvo_components::forms::text {

using ulvo_gui::ByteRange;

// How long the caret stays in each blink phase.
inline constexpr std::chrono::milliseconds kBlinkInterval{530};
// Typing within this much of the previous keystroke joins the same undo step.
inline constexpr std::chrono::milliseconds kCoalesceWindow{900};

struct TextSnapshot {
  std::string text;
  ByteRange selection;
  bool operator==(const TextSnapshot&) const = default;
};

// The events a `TextInput` sends its subscribers.
enum class TextInputEvent : std::uint8_t {
  Changed = 0,    // the text changed by an edit, undo or redo, and after every `text_input_set_text`
  Submitted = 1,  // the user submitted the field (Enter in a single-line input, secondary-enter)
  Focused = 2,
  Blurred = 3,
};

// One line of the drawn text (between line feeds), shaped and, in a multi-line input, wrapped.
struct TextInputLine {
  std::size_t start = 0;   // offset of the line in the drawn text
  std::size_t length = 0;  // bytes, without the line feed that ends it
  // Its rows (one for a line that does not wrap), offsets relative to `start`.
  std::shared_ptr<const ulvo_gui::WrappedText> shaped;
  std::size_t end() const { return start + length; }
  std::size_t row_count() const { return shaped && !shaped->rows.empty() ? shaped->rows.size() : 1; }
};

// What the element laid out in its last prepaint: what the pointer and the input method map
// through. Offsets are those of the drawn text (bullets, while masked).
struct TextInputLayout {
  std::vector<TextInputLine> lines;
  ulvo_gui::Point origin;
  float line_height = 0;
  bool placeholder = false;
};

// The new text and caret an `edit_transform` computes for an edit.
struct TransformedEdit {
  std::string text;
  std::size_t caret = 0;
};

struct Highlight {
  ByteRange range;
  ulvo_gui::TextStyleRefinement style;
};

using CharFilter = std::function<bool(char32_t)>;
// (current text, replaced range, inserted text) -> the whole new text and the caret.
using EditTransform = std::function<TransformedEdit(std::string_view, ByteRange, std::string_view)>;
using Highlighter = std::function<std::vector<Highlight>(std::string_view)>;

struct TextRows {
  std::uint32_t min = 1, max = 1;
  bool operator==(const TextRows&) const = default;
};

struct TextInput {
  std::string text;
  ByteRange selection;
  // The head (the moving end) is `selection.start` when true, else `selection.end`.
  bool selection_reversed = false;
  // The text an input method is composing.
  std::optional<ByteRange> marked_range;
  // Text and selection before the current composition began: the composed text's undo point.
  std::optional<TextSnapshot> compose_base;
  // Set exactly when the input is multi-line: its visible rows.
  std::optional<TextRows> rows;
  // The most characters editing may reach.
  std::optional<std::size_t> max_length;
  bool masked = false;
  bool disabled = false;
  std::string placeholder;
  std::string accessible_label;
  // The container's id; an owner with several inputs in one place gives each its own.
  ulvo_gui::ElementId element_id = "ulvo-text-input";
  CharFilter char_filter;
  EditTransform edit_transform;
  Highlighter highlighter;  // ignored while masked
  std::vector<TextSnapshot> undo_stack;  // newest last
  std::vector<TextSnapshot> redo_stack;
  std::optional<ulvo_gui::Instant> last_edit;  // of the last coalescible edit
  ulvo_gui::FocusHandle focus_handle;
  bool focused = false;
  bool selecting = false;  // a drag selection is in progress
  bool cursor_visible = true;
  std::uint64_t blink_epoch = 0;
  std::optional<ulvo_gui::Task<void>> blink_task;
  ulvo_gui::Point scroll_offset;
  std::optional<TextInputLayout> last_layout;
  ulvo_gui::Subscription focus_in, focus_out;

  bool multi_line() const { return rows.has_value(); }
  std::size_t head() const { return selection_reversed ? selection.start : selection.end; }
  std::size_t anchor() const { return selection_reversed ? selection.end : selection.start; }
  bool selection_empty() const { return selection.start == selection.end; }
  TextSnapshot snapshot() const { return {text, selection}; }

  // The container and its text element (forms/text/element.cpp).
  ulvo_gui::AnyElement render(ulvo_gui::Window& window, ulvo_gui::Context<TextInput>& cx);
};

using TextInputContext = ulvo_gui::Context<TextInput>;

// A new input with the defaults: its focus handle (a tab stop) and the focus listeners that keep
// `focused`, the caret and the `Focused` and `Blurred` events.
TextInput text_input_new(ulvo_gui::Window& window, TextInputContext& cx);
// A new entity with `placeholder` set.
ulvo_gui::Entity<TextInput> text_input_with_placeholder(std::string placeholder, ulvo_gui::Window& window,
                                                         ulvo_gui::App& app);

// Builders, for a fresh input before it becomes an entity.
TextInput text_input_placeholder(TextInput input, std::string placeholder);
TextInput text_input_accessible_label(TextInput input, std::string label);
// Makes the input multi-line with `min`..`max` visible rows; 1 <= min <= max, else the program stops.
TextInput text_input_rows(TextInput input, std::uint32_t min, std::uint32_t max);

// Replaces the whole text from code: filtered and cut to `max_length`, the caret at its end;
// `Changed` always follows. The undo history is left as it is; works on a disabled input too.
void text_input_set_text(TextInput& input, std::string_view text, TextInputContext& cx);
// The text to draw: the text, or one bullet per grapheme cluster while masked.
std::string text_input_display_text(const TextInput& input);
// Sets the selection from outside code; a range off the text's character boundaries is logged
// and ignored.
void text_input_select_range(TextInput& input, std::size_t start, std::size_t end, TextInputContext& cx);
// The edit primitive: replaces `range` by `inserted` after the line-break rule, the filter and the
// length limit, records undo (typing with `coalesce` joins one step) and emits `Changed`.
void text_input_replace(TextInput& input, ByteRange range, std::string_view inserted, bool coalesce,
                        TextInputContext& cx);
void text_input_undo(TextInput& input, TextInputContext& cx);
void text_input_redo(TextInput& input, TextInputContext& cx);
// Shows the caret, restarts its blink (only while focused and motion is allowed) and repaints.
void restart_cursor_blink(TextInput& input, TextInputContext& cx);

// The characters of `text` that `filter` keeps (all without one); invalid UTF-8 becomes U+FFFD.
std::string filter_input_chars(std::string_view text, const CharFilter& filter);
// The number of characters (Unicode scalar values) of valid UTF-8 text.
std::size_t char_count(std::string_view text);
// The byte offset after the first `count` characters of `text` (its length when it has fewer).
std::size_t char_prefix_bytes(std::string_view text, std::size_t count);

}  // namespace ulvo_components::forms::text
