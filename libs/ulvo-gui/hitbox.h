#pragma once
// Hitboxes: the regions of a frame that the pointer is tested against. Elements register them
// while they prepare, in tree order, and raised content (menus, popovers, tooltips) registers
// after the rest. A hitbox is hit when it contains the point and no opaque hitbox registered
// after it (drawn above it) contains the point too: content under an overlay is not hit.
//
// The hit test of a frame is computed once its hitboxes are known, from the last pointer
// position, so hover follows layout even while the pointer stands still.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "libs/ulvo-gui/geometry.h"

namespace ulvo_gui {

using HitboxId = std::uint64_t;

struct Hitbox {
  HitboxId id = 0;
  Bounds bounds;       // already clipped to the content mask
  bool opaque = true;  // occludes the hitboxes registered before it
};

// The hitboxes under a point, topmost first.
class HitTest {
 public:
  HitTest() = default;
  HitTest(std::span<const Hitbox> hitboxes, Point point);

  bool contains(HitboxId id) const;
  const std::vector<HitboxId>& ids() const { return ids_; }

 private:
  std::vector<HitboxId> ids_;
};

// Hover groups of one frame: a named element registers its hitbox while its subtree prepares, so
// that elements inside can style themselves by whether the group is hovered (or pressed). The
// innermost group of a name wins.
class HoverGroups {
 public:
  void push(std::string name, HitboxId hitbox) { groups_.push_back({std::move(name), hitbox}); }
  void pop() { groups_.pop_back(); }
  std::optional<HitboxId> find(std::string_view name) const;
  void clear() { groups_.clear(); }

 private:
  struct Group {
    std::string name;
    HitboxId hitbox;
  };
  std::vector<Group> groups_;
};

}  // namespace ulvo_gui
