#pragma once
// What the switch and the checkbox share: the keyed focus handle and change counter, the root
// row with its caption, the inert unavailable state, the left-press mark and the click that logs
// the requested value and asks the owner for it. Used by forms/switch and forms/check only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "libs/ulvo-gui/accessibility.h"
#include "libs/ulvo-gui/div.h"

namespace ulvo_components::forms::toggle {

// Receives the requested value, the window and the app.
using ToggleCallback = std::shared_ptr<const std::function<void(bool, ulvo_gui::Window&, ulvo_gui::App&)>>;

template <class F>
ToggleCallback toggle_callback(F fn) {
  return std::make_shared<const std::function<void(bool, ulvo_gui::Window&, ulvo_gui::App&)>>(std::move(fn));
}

// One render's facts about a control.
struct ToggleFrame {
  ulvo_gui::FocusHandle focus;
  bool focused = false;
};

// The keyed focus handle under (id, "focus"), a tab stop only while the control is available.
ToggleFrame toggle_frame(ulvo_gui::ElementId id, bool disabled, ulvo_gui::Window& window, ulvo_gui::App& app);

// What the root of a control needs beyond its drawn part.
struct ToggleRoot {
  ulvo_gui::ElementId id;
  ulvo_gui::FocusHandle focus;
  std::optional<std::string> label;  // the caption right of the control
  std::string accessible_name;
  ulvo_gui::AccessibleRole role = ulvo_gui::AccessibleRole::CheckBox;
  ulvo_gui::Toggled toggled = ulvo_gui::Toggled::False;
  bool disabled = false;
  bool requested = false;  // what a click asks for
  std::string_view log_target;
  std::string_view log_name;  // "switch" or "checkbox"
  ToggleCallback on_change;
};

// The root row around `control`, with its caption, cursor, press mark and click, or none of
// them while unavailable.
ulvo_gui::AnyElement toggle_root(ulvo_gui::AnyElement control, ToggleRoot root, ulvo_gui::App& app);

}  // namespace ulvo_components::forms::toggle
