#include "libs/ulvo-gui/deferred.h"

#include "libs/ulvo-gui/window.h"

namespace ulvo_gui {

void Deferred::prepaint(Bounds, Window& window, App&) {
  // The child's layout bounds are relative to the offset its parent gave it.
  window.defer_draw(std::move(child_), window.element_offset(), priority_);
}

}  // namespace ulvo_gui
