#pragma once
// Internal to the framework: Qt's key, mouse, wheel and enter/leave events of a platform window
// turned into the window's input, and the cursor it asks for set on the platform window.

#include <functional>

class QEvent;
class QWindow;

namespace ulvo_gui {

class Window;

// True when the event was input and went to the window.
bool deliver_platform_input(Window& window, QWindow& platform_window, QEvent* event);

enum class CursorStyle;
// `fn(style)` when a frame changes the cursor under a pointer that did not move.
void on_cursor_changed(Window& window, std::function<void(CursorStyle)> fn);

}  // namespace ulvo_gui
