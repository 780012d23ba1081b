#pragma once
// The div: a styled box with children, the element most of the interface is made of.
//
//   div().id("sidebar").flex().flex_col().gap(rems(0.5)).bg(color).child(text("Branches"))
//
// Pointer, focus, keys, scrolling and dragging come from `Interactive` (interactive.h).

#include <functional>
#include <memory>
#include <ranges>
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
    auto& b = body();
    if (!b.interactivity) [[unlikely]]
      make_interactivity();
    return *b.interactivity;
  }
  Style& style() { return body().style; }
  const Style& style() const { return body_ ? body_->style : default_style(); }

  Div id(ElementId id) && {
    body().id = id;
    return std::move(*this);
  }
  template <class C>
  Div child(C&& child) && {
    body().children.push_back(into_child(std::forward<C>(child)));
    return std::move(*this);
  }
  template <class Range>
  Div children(Range&& range) && {
    auto& b = body();
    if constexpr (std::ranges::sized_range<Range>) b.children.reserve(b.children.size() + std::ranges::size(range));
    for (auto&& child : range) b.children.push_back(into_child(std::move(child)));
    return std::move(*this);
  }
  // `fn(Bounds, Window&, App&)` runs in prepaint with the div's bounds, before its children.
  Div on_prepaint(std::function<void(Bounds, Window&, App&)> fn) && {
    body().prepaint_hooks.push_back(std::move(fn));
    return std::move(*this);
  }

  std::optional<ElementId> id() const override { return body_ ? body_->id : std::nullopt; }
  layout::NodeId request_layout(Window& window, App& app) override;
  void prepaint(Bounds bounds, Window& window, App& app) override;
  void paint(Bounds bounds, Window& window, App& app) override;
  std::optional<Bounds> painted_area(Bounds bounds, Window& window, App& app) override;

 private:
  template <class C>
  static AnyElement into_child(C&& child) {
    if constexpr (std::is_convertible_v<C, std::string_view>) return AnyElement(text(std::string(child)));
    else return into_any(std::forward<C>(child));
  }
  static const Style& default_style();
  void make_interactivity();

  // What the div holds lives behind one pointer: every chained setter hands the div on by value,
  // and a div that moved a whole style and its vectors on each of them spent more on the moves
  // than on laying out and painting. What every phase reads comes first, before the large style.
  struct Body : ElementStorage {
    std::optional<ElementId> id;
    layout::NodeId node{};
    std::unique_ptr<Interactivity> interactivity;
    // In the element storage too: most divs hold one to three children.
    std::vector<AnyElement, element_storage::Allocator<AnyElement>> children;
    std::vector<std::function<void(Bounds, Window&, App&)>> prepaint_hooks;
    Style style;

    bool clips() const {
      return style.layout.overflow.width != layout::Overflow::Visible ||
             style.layout.overflow.height != layout::Overflow::Visible;
    }
  };
  // Every setter goes through here: the rare first call makes the body out of line, so that
  // the check inlines.
  Body& body() {
    if (!body_) [[unlikely]]
      make_body();
    return *body_;
  }
  void make_body();

  std::unique_ptr<Body> body_;
};

inline Div div() { return Div(); }

}  // namespace ulvo_gui
