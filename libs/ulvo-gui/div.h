#pragma once
// The div: a styled box with children, the element most of the interface is made of.
//
//   div().id("sidebar").flex().flex_col().gap(rems(0.5)).bg(color).child(text("Branches"))
//
// Pointer, focus, keys, scrolling and dragging come from `Interactive` (interactive.h).

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "libs/ulvo-gui/element.h"
#include "libs/ulvo-gui/interactive.h"
#include "libs/ulvo-gui/style.h"
#include "libs/ulvo-gui/text.h"

namespace ulvo_gui {

class Div : public Element, public Styled<Div>, public Interactive<Div> {
 public:
  // Made on first use: a div that only lays out and paints carries none.
  Interactivity& interactivity() {
    if (!interactivity_) interactivity_ = std::make_unique<Interactivity>();
    return *interactivity_;
  }
  Style& style() { return style_; }
  const Style& style() const { return style_; }

  Div id(ElementId id) && {
    id_ = id;
    return std::move(*this);
  }
  template <class C>
  Div child(C&& child) && {
    children_.push_back(into_child(std::forward<C>(child)));
    return std::move(*this);
  }
  template <class Range>
  Div children(Range&& range) && {
    for (auto&& child : range) children_.push_back(into_child(std::move(child)));
    return std::move(*this);
  }
  // `fn(Bounds, Window&, App&)` runs in prepaint with the div's bounds, before its children.
  Div on_prepaint(std::function<void(Bounds, Window&, App&)> fn) && {
    prepaint_hooks_.push_back(std::move(fn));
    return std::move(*this);
  }

  std::optional<ElementId> id() const override { return id_; }
  layout::NodeId request_layout(Window& window, App& app) override;
  void prepaint(Bounds bounds, Window& window, App& app) override;
  void paint(Bounds bounds, Window& window, App& app) override;

 private:
  template <class C>
  static AnyElement into_child(C&& child) {
    if constexpr (std::is_convertible_v<C, std::string_view>) return AnyElement(text(std::string(child)));
    else return into_any(std::forward<C>(child));
  }
  bool clips() const {
    return style_.layout.overflow.width != layout::Overflow::Visible ||
           style_.layout.overflow.height != layout::Overflow::Visible;
  }

  Style style_;
  std::unique_ptr<Interactivity> interactivity_;
  layout::NodeId node_{};
  std::optional<ElementId> id_;
  std::vector<AnyElement> children_;
  std::vector<std::function<void(Bounds, Window&, App&)>> prepaint_hooks_;
};

inline Div div() { return Div(); }

}  // namespace ulvo_gui
