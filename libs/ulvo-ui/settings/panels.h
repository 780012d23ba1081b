#pragma once
// The widths the user gave the window shell's side panels by dragging their edges, app-wide in
// the `Panels` global. The shell reads them every frame and fits them to the window; a width
// that is absent means the shell's default.
//
//   set_panel_width(true, 260.0f, app);                        // the left panel, already clamped
//   auto left = app.default_global<Panels>().left;             // 260

#include <cstdint>
#include <optional>

namespace ulvo_gui {
class App;
}

namespace ulvo_ui::settings::panels {

struct Panels {
  std::optional<float> left;   // logical pixels; none until the user sets one
  std::optional<float> right;
  std::uint64_t revision = 0;  // width changes in this run
};

// Stores `width` as the left (or the right) width and counts one more change. The widths live
// for this run only.
void set_panel_width(bool left, float width, ulvo_gui::App& app);

}  // namespace ulvo_ui::settings::panels
