/*
 * Offers each platform event to the input method first, then lets the should-close hooks refuse a
 * close.
 */
#include "libs/ulvo-gui/window_services.h"

#include "libs/ulvo-gui/accessibility_qt.h"
#include "libs/ulvo-gui/decorations.h"
#include "libs/ulvo-gui/input_method_qt.h"
#include "libs/ulvo-gui/window.h"

namespace ulvo_gui {

void attach_window_services(Window& window) { attach_accessibility(window); }

bool handle_window_service_event(Window& window, QEvent* event) {
  if (handle_input_method_event(window, event)) return true;
  // The hooks run only for Close events; an ignored one leaves the window open.
  if (event->type() == QEvent::Close && !window_should_close(window)) {
    event->ignore();
    return true;
  }
  return false;
}

}  // namespace ulvo_gui
