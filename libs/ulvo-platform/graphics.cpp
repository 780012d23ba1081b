/*
 * Writes one fixed line to the log and asks nothing of any graphics library.
 */
#include "libs/ulvo-platform/graphics.h"

#include "libs/ulvo-base/log.h"

namespace ulvo_platform::graphics {

void log_graphics_note() {
  ulvo_base::log::info("ulvo_platform::graphics", "graphics: the backend is not probed on this OS");
}

}  // namespace ulvo_platform::graphics
