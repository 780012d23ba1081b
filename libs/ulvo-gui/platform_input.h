#pragma once
// Internal to the framework: Qt's key, mouse, wheel and enter/leave events of a platform window
// turned into the window's input, and the cursor it asks for set on the platform window.

class QEvent;
class QWindow;

namespace ulvo_gui {

class Window;

// True when the event was input and went to the window.
bool deliver_platform_input(Window& window, QWindow& platform_window, QEvent* event);

}  // namespace ulvo_gui
