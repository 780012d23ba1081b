#pragma once
// How a `TextInput` is drawn and takes the pointer. `TextInput::render` builds the container
// (id, key context `UlvoInput`, focus, pointer shape, the action and mouse listeners, the
// accessible name and value) around the text element, which sizes itself by rows, keeps the
// caret in view by scrolling, paints selection, text and caret, and registers the input with the
// window's input method. The functions below map between text offsets and the last layout.
//
//   div().child(ulvo_gui::view(input))   // the input renders itself

#include <cstddef>
#include <optional>

#include "components/src/forms/text.h"
#include "libs/ulvo-gui/geometry.h"

namespace ulvo_components::forms::text::element {

// A masked input draws one bullet of 3 bytes per grapheme cluster: offsets of the text and of
// the drawn text differ there, and are the same otherwise.
std::size_t drawn_offset(const TextInput& input, std::size_t offset);
std::size_t text_offset(const TextInput& input, std::size_t drawn);

// Where a drawn-text offset stands in the layout, in content coordinates (x in its row, y the top
// of its row); none when the layout holds no line for it.
std::optional<ulvo_gui::Point> place_offset(const TextInputLayout& layout, std::size_t drawn);
// The drawn-text offset under a point in content coordinates: 0 above the text, the end below it.
std::size_t drawn_index_for_content_point(const TextInputLayout& layout, ulvo_gui::Point point);

// The text offset under a window point: 0 before the first layout and over the placeholder.
std::size_t text_input_index_for_point(const TextInput& input, ulvo_gui::Point point);
// The caret's rectangle at a text offset, in window coordinates (width 0, one line tall); none
// before the first layout or when the offset cannot be placed.
std::optional<ulvo_gui::Bounds> text_input_caret_bounds(const TextInput& input, std::size_t offset);

// The click of a left press with its click count: caret, word or line; shift extends.
void click(TextInput& input, ulvo_gui::Point position, int click_count, bool shift, TextInputContext& cx);

}  // namespace ulvo_components::forms::text::element
