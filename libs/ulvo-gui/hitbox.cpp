/*
 * Searches registration lists from the back, because the latest entry is the topmost hitbox or the
 * innermost group.
 */
#include "libs/ulvo-gui/hitbox.h"

#include <algorithm>

namespace ulvo_gui {

HitTest::HitTest(std::span<const Hitbox> hitboxes, Point point) {
  for (auto it = hitboxes.rbegin(); it != hitboxes.rend(); ++it) {
    if (!it->bounds.contains(point)) continue;
    ids_.push_back(it->id);
    // The opaque hitbox is itself recorded before the walk stops.
    if (it->opaque) break;
  }
}

bool HitTest::contains(HitboxId id) const { return std::find(ids_.begin(), ids_.end(), id) != ids_.end(); }

std::optional<HitboxId> HoverGroups::find(std::string_view name) const {
  for (auto it = groups_.rbegin(); it != groups_.rend(); ++it)
    if (it->name == name) return it->hitbox;
  return std::nullopt;
}

}  // namespace ulvo_gui
