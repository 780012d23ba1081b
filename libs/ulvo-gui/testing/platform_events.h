#pragma once
// Input sent to a window as Qt events on its platform window, the way the window system delivers
// it, so that what the delivery does around the handlers (the cursor it sets after a click) runs
// too. For a test of any window the app opened, not only the harness's own; each call runs the
// app until idle afterwards.
//
//   testing::platform_click(*settings, settings->bounds_of("Close")->center(), harness);
//   testing::platform_keystroke(*settings, "secondary-w", harness);

#include <string_view>

#include "libs/ulvo-gui/geometry.h"
#include "libs/ulvo-gui/testing/window_harness.h"

namespace ulvo_gui::testing {

// A left press and release at `at` (logical pixels).
void platform_click(Window& window, Point at, WindowHarness& harness);
// One keystroke pressed and released; its key is a letter, a digit or one of "escape", "enter",
// "tab", "space", "backspace" (another stops the test program: it is the test's own mistake).
void platform_keystroke(Window& window, std::string_view keystroke, WindowHarness& harness);

}  // namespace ulvo_gui::testing
