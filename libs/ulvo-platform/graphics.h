#pragma once
// The one start-up note about the graphics backend.

namespace ulvo_platform::graphics {

// Writes "graphics: the backend is not probed on this OS" at info level.
void log_graphics_note();

}  // namespace ulvo_platform::graphics
