#pragma once
// Input-method composition in UI tests: the events an input method sends, delivered to the
// window's Qt window as the platform would, so that they reach the focused element's input
// handler through the whole path.

#include <QVariant>

#include <optional>
#include <string_view>

#include "libs/ulvo-gui/window.h"

namespace ulvo_gui::testing {

// Shows `preedit` as the composition, the caret `cursor` UTF-16 units into it (at its end when
// not given).
void compose(Window& window, std::string_view preedit, std::optional<int> cursor = std::nullopt);
// Commits `text` in place of the composition.
void commit_composition(Window& window, std::string_view text);
// Commits `text` in place of the `length` units that start `from` units after the caret (an
// input method correcting what was typed before the caret gives a negative `from`).
void commit_replacing(Window& window, std::string_view text, int from, int length);
// Ends the composition without committing: what it showed goes.
void cancel_composition(Window& window);
// What the window answers the input method's query.
QVariant query_input_method(Window& window, Qt::InputMethodQuery query);

}  // namespace ulvo_gui::testing
