#pragma once
// Internal to the framework: the input method of a window on Qt. The platform window hands its
// input-method events and queries here; they are answered by the window's input handler.

#include <QEvent>
#include <QInputMethodEvent>
#include <QInputMethodQueryEvent>

#include "libs/ulvo-gui/input_method.h"

namespace ulvo_gui {

// Applies a composition step (pre-edit, commit, replacement, cancel) to `handler`.
void apply_input_method_event(InputHandler& handler, const QInputMethodEvent& event, App& app);
// Answers the queries of `event` from `handler` (or as a window that takes no text, without one)
// and the area it was registered with.
void answer_input_method_query(InputHandler* handler, std::optional<Bounds> area, QInputMethodQueryEvent& event,
                               App& app);
// Routes an input-method event or query of the window's platform window to the window's input
// handler; true when `event` was one of them.
bool handle_input_method_event(Window& window, QEvent* event);

}  // namespace ulvo_gui
