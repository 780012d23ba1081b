/*
 * Replaces one side's width in the app-wide `Panels`, created on first use; the other side stays
 * untouched.
 */
#include "libs/ulvo-ui/settings/panels.h"

#include "libs/ulvo-gui/app.h"

namespace ulvo_ui::settings::panels {

void set_panel_width(bool left, float width, ulvo_gui::App& app) {
  app.update_default_global<Panels>([&](Panels& panels, ulvo_gui::App&) {
    (left ? panels.left : panels.right) = width;
    ++panels.revision;
  });
}

}  // namespace ulvo_ui::settings::panels
