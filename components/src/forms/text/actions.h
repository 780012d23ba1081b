#pragma once
// The keyboard surface of a `TextInput`: one listener per `ulvo_input` action on the input's
// container (the key bindings themselves are the component library's, keymaps.h), and
// submitting, which the owner gives its meaning through the `Submitted` event.

#include "components/src/forms/text.h"
#include "libs/ulvo-gui/div.h"

namespace ulvo_components::forms::text::actions {

// "text input: submitted", then `Submitted`; the text stays as it is.
void submit(TextInput& input, TextInputContext& cx);
// A line feed in a multi-line input; submitting in a single-line one.
void enter(TextInput& input, TextInputContext& cx);

// The container with the 29 action listeners added (bubble phase, in the table's order).
ulvo_gui::Div with_action_listeners(ulvo_gui::Div container, ulvo_gui::WeakEntity<TextInput> input);

}  // namespace ulvo_components::forms::text::actions
