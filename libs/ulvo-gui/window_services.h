#pragma once
// Internal to the framework: what the platform window hands to the window's services beyond
// frames — the input method, the should-close hooks and accessibility.

#include <QEvent>

namespace ulvo_gui {

class Window;

// Called once the window's Qt window exists.
void attach_window_services(Window& window);
// True when the event was handled here: input-method events and queries, and close requests
// that a should-close hook refused. A close request that may go on returns false.
bool handle_window_service_event(Window& window, QEvent* event);

}  // namespace ulvo_gui
