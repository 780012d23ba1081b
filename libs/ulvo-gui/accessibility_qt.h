#pragma once
// Internal to the framework: the window's accessibility tree under its Qt window.

namespace ulvo_gui {

class Window;

// Makes the window's Qt window answer Qt's accessibility queries with the window's tree.
void attach_accessibility(Window& window);

}  // namespace ulvo_gui
