#pragma once
// Raised content: a piece of the tree written where it logically belongs, then lifted out of the
// flow. It takes no room among its siblings, lays out against the whole window and is painted
// above what surrounds it by the nearest enclosing `Layer`, in priority order; outside every
// layer it goes to the framework's deferred drawing. Keys and actions inside it still reach the
// elements around the spot where it was raised (a menu's keys reach the bar that opened it).
//
//   div().child(bar).child(raise_layer("menu", menu_panel).priority(1))

#include <cstdint>
#include <utility>
#include <vector>

#include "libs/ulvo-gui/dispatch.h"
#include "libs/ulvo-gui/element.h"

namespace ulvo_components::primitives::layer {

// One raised element found while a layer prepared its child.
struct RaisedEntry {
  ulvo_gui::ElementId id;
  ulvo_gui::AnyElement content;
  ulvo_gui::Point origin;  // where the raised element landed, window coordinates
  std::uint64_t priority = 0;
  // The dispatch node current where it was raised: its content is prepared under it.
  ulvo_gui::DispatchNodeId dispatch_parent = 0;
};

// Collects the raised elements inside its child and paints them after it, lowest priority
// first; equal priorities keep document order.
class Layer : public ulvo_gui::Element {
 public:
  explicit Layer(ulvo_gui::AnyElement child) : child_(std::move(child)) {}

  ulvo_gui::layout::NodeId request_layout(ulvo_gui::Window& window, ulvo_gui::App& app) override;
  void prepaint(ulvo_gui::Bounds bounds, ulvo_gui::Window& window, ulvo_gui::App& app) override;
  void paint(ulvo_gui::Bounds bounds, ulvo_gui::Window& window, ulvo_gui::App& app) override;

 private:
  ulvo_gui::AnyElement child_;
  std::vector<std::pair<ulvo_gui::ElementId, ulvo_gui::AnyElement>> kept_;
};

class Raised : public ulvo_gui::Element {
 public:
  Raised(ulvo_gui::ElementId id, ulvo_gui::AnyElement content) : id_(id), content_(std::move(content)) {}

  // Higher paints above lower.
  Raised priority(std::uint64_t priority) && {
    priority_ = priority;
    return std::move(*this);
  }

  std::optional<ulvo_gui::ElementId> id() const override { return id_; }
  ulvo_gui::layout::NodeId request_layout(ulvo_gui::Window& window, ulvo_gui::App& app) override;
  void prepaint(ulvo_gui::Bounds bounds, ulvo_gui::Window& window, ulvo_gui::App& app) override;

 private:
  ulvo_gui::ElementId id_;
  ulvo_gui::AnyElement content_;
  std::uint64_t priority_ = 0;
  bool nested_ = false;
};

// `child` in a layer of its own (so raised content inside it paints above it), raised as `id`
// at priority 0.
template <class C>
Raised raise_layer(ulvo_gui::ElementId id, C&& child) {
  return Raised(id, ulvo_gui::AnyElement(Layer(ulvo_gui::into_any(std::forward<C>(child)))));
}

}  // namespace ulvo_components::primitives::layer
