#pragma once
// The small card that follows the pointer while something is dragged: an optional icon and a
// label on a raised surface. A drag source hands it to the framework as the drag's ghost.
//
//   .on_drag<Payload>(payload, [](const Payload&, Window&, App& app) { return drag_ghost_view(app, title, icon); })

#include <string>

#include "components/src/primitives/icon.h"
#include "libs/ulvo-gui/app.h"
#include "libs/ulvo-gui/div.h"
#include "libs/ulvo-gui/element.h"

namespace ulvo_components::primitives::ghost {

struct DragGhost {
  std::string label;
  icon::IconName icon = icon::IconName::None;  // None: the label alone

  ulvo_gui::Div render(ulvo_gui::Window& window, ulvo_gui::Context<DragGhost>& cx);
};

// The ghost as a view of its own, for a drag source.
ulvo_gui::AnyView drag_ghost_view(ulvo_gui::App& app, std::string label, icon::IconName icon);

}  // namespace ulvo_components::primitives::ghost
