#pragma once
// The input method's side of a `TextInput`: the window routes composition and commits to the
// handler that the input's element registers while it holds focus. Ranges cross this interface
// in UTF-16 code units and are converted to byte offsets here. A composition changes the text
// without the line-break rule, filter, limit, undo or `Changed`; its commit is one edit whose
// undo point is the state before the composition began.

#include <memory>
#include <optional>
#include <string_view>

#include "components/src/forms/text.h"
#include "libs/ulvo-gui/input_method.h"

namespace ulvo_components::forms::text::ime {

using ulvo_gui::Utf16Range;

// Commits typed or composed text in place of `range`, else of the composition, else of the selection.
void replace_text_in_range(TextInput& input, std::optional<Utf16Range> range, std::string_view text,
                           TextInputContext& cx);
// Shows the composition `text` in place of `range` (else of the composition, else of the
// selection), with `selected` the selection within it; an empty text ends the composition.
void replace_and_mark_text_in_range(TextInput& input, std::optional<Utf16Range> range, std::string_view text,
                                    std::optional<Utf16Range> selected, TextInputContext& cx);
// Keeps the composed text and ends the composition.
void unmark_text(TextInput& input, TextInputContext& cx);

// The handler the element registers for `input`.
std::shared_ptr<ulvo_gui::InputHandler> text_input_handler(ulvo_gui::WeakEntity<TextInput> input);

}  // namespace ulvo_components::forms::text::ime
