/*
 * Keeps the drag in progress as one optional in an app-wide global: starting overwrites it, moving
 * edits its position in place, and ending empties it.
 */
#include "libs/ulvo-gui/drag.h"

#include "libs/ulvo-gui/app.h"

namespace ulvo_gui {

namespace {
struct ActiveDrag {
  std::optional<AnyDrag> drag;
};
}  // namespace

const AnyDrag* active_drag(App& app) {
  const auto& state = app.default_global<ActiveDrag>();
  return state.drag ? &*state.drag : nullptr;
}

void start_drag(App& app, AnyDrag drag) {
  app.update_default_global<ActiveDrag>([&](ActiveDrag& state, App&) { state.drag = std::move(drag); });
}

bool move_drag(App& app, Point position) {
  // Without this check the update below would dereference an empty optional.
  if (!active_drag(app)) return false;
  app.update_global<ActiveDrag>([&](ActiveDrag& state, App&) { state.drag->position = position; });
  return true;
}

std::optional<AnyDrag> end_drag(App& app) {
  if (!active_drag(app)) return std::nullopt;
  // A plain move would leave the optional engaged; exchange also empties it.
  return app.update_global<ActiveDrag>([](ActiveDrag& state, App&) { return std::exchange(state.drag, std::nullopt); });
}

}  // namespace ulvo_gui
