#pragma once
// Tab strips: a row (or column) of tabs with a sliding indicator under the selected one, and an
// optional panel that fades in after every change of the selection. The owner passes the
// selected key on every render and hears of the user's choice through `on_change`; when every
// tab has an icon and the labels do not fit, the strip shows icons only, the labels as tooltips.
//
//   Tabs("sidebar", items).selected("branches").panel(list).on_change(open_view)

#include <cstdint>
#include <string_view>

#include "libs/ulvo-gui/app.h"
#include "libs/ulvo-gui/window.h"

namespace ulvo_components::navigation::tabs {

// The width in pixels of `text` shaped as one line in the window's current text style at the
// library's text size class `size_class` (0 to 7: 11, 12, 13, 14, 16, 20, 24, 32 px, times the
// Theme's text scale) and `weight`.
float measure_tab_label(std::string_view text, std::uint8_t size_class, ulvo_gui::Window& window, ulvo_gui::App& app,
                        int weight);

}  // namespace ulvo_components::navigation::tabs
