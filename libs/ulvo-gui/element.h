#pragma once
// Elements: the per-frame values a view renders to. Every frame a window asks its root view for
// an element tree and takes it through three phases:
//   1. request_layout: each element requests its layout node (its children's first);
//   2. prepaint: bounds are known; elements measure, register hitboxes and raised content, and
//      may lay out and prepare further elements as roots (at an origin of their choosing);
//   3. paint: elements record primitives into the window's scene.
// Bounds handed to prepaint and paint are absolute (window coordinates, logical pixels).
//
// An element keeps what it needs between its phases in itself: elements live for one frame.
// What must outlive the frame goes into keyed state (Window::use_keyed_state) or an entity.

#include <concepts>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "libs/ulvo-gui/element_id.h"
#include "libs/ulvo-gui/element_storage.h"
#include "libs/ulvo-gui/entity.h"
#include "libs/ulvo-gui/geometry.h"
#include "libs/ulvo-gui/layout/tree.h"

namespace ulvo_gui {

class App;
class Window;

// Elements live in the element storage: a frame's tree reuses the blocks of the last one.
class Element : public ElementStorage {
 public:
  virtual ~Element() = default;
  // An element with an id keys its layout node and state by it, and is prepared and painted
  // with the id pushed on the window's id stack.
  virtual std::optional<ElementId> id() const { return std::nullopt; }
  virtual layout::NodeId request_layout(Window& window, App& app) = 0;
  virtual void prepaint(Bounds bounds, Window& window, App& app) {
    (void)bounds, (void)window, (void)app;
  }
  virtual void paint(Bounds bounds, Window& window, App& app) {
    (void)bounds, (void)window, (void)app;
  }
  // Asked right after prepaint: a box (absolute) that holds all that the element and its subtree
  // will paint, or none where the element cannot tell or its paint does more than draw. An
  // element whose box lies wholly outside the content mask is not painted: a long list paints
  // only the rows in view.
  virtual std::optional<Bounds> painted_area(Bounds bounds, Window& window, App& app) {
    (void)bounds, (void)window, (void)app;
    return std::nullopt;
  }
};

// Room for laying out an element as a root: a definite size, or the size of the content.
struct AvailableSize {
  std::optional<float> width, height;  // the content's own size where absent
};

// A type-erased element: owns one element and drives its phases.
class AnyElement {
 public:
  AnyElement() = default;
  template <class E>
    requires std::derived_from<std::remove_cvref_t<E>, Element> && (!std::is_lvalue_reference_v<E>)
  AnyElement(E&& element) : element_(std::make_unique<std::remove_cvref_t<E>>(std::move(element))) {}
  explicit AnyElement(std::unique_ptr<Element> element) : element_(std::move(element)) {}
  AnyElement(AnyElement&&) noexcept = default;
  AnyElement& operator=(AnyElement&&) noexcept = default;

  explicit operator bool() const { return static_cast<bool>(element_); }
  Element* get() const { return element_.get(); }

  // Requests the element's layout node under the node that is requesting now.
  layout::NodeId request_layout(Window& window, App& app);
  // Prepares the element at the place layout gave it, relative to the window's element offset.
  void prepaint(Window& window, App& app);
  void paint(Window& window, App& app);

  // Requests and computes the element's layout as the root of its own layout tree; answers its size.
  Size layout_as_root(AvailableSize available, Window& window, App& app);
  // Prepares an element laid out as a root with its top-left corner at `origin` (absolute).
  void prepaint_at(Point origin, Window& window, App& app);

  // Absolute bounds from the last prepaint.
  const Bounds& bounds() const { return bounds_; }
  // What the element will paint within, as it answered after its prepaint; an element never
  // prepared paints nothing.
  std::optional<Bounds> painted_area() const { return prepainted_ ? painted_ : std::optional(Bounds{bounds_.origin, {}}); }
  layout::NodeId node() const { return node_; }

 private:
  void prepaint_in(Bounds bounds, Window& window, App& app);

  std::unique_ptr<Element> element_;
  layout::NodeId node_{};
  Bounds bounds_;
  std::optional<Bounds> painted_;
  bool laid_out_ = false;
  bool prepainted_ = false;
};

// Turns a value into an element: elements themselves, and any value with an
// `AnyElement into_element() &&`.
template <class T>
AnyElement into_any(T&& value) {
  if constexpr (std::is_same_v<std::remove_cvref_t<T>, AnyElement>) {
    return std::move(value);
  } else if constexpr (std::derived_from<std::remove_cvref_t<T>, Element>) {
    return AnyElement(std::move(value));
  } else {
    return std::move(value).into_element();
  }
}

// An element that renders the view `entity`: `T` has `AnyElement render(Window&, Context<T>&)`
// (or returns any element type). The window redraws when the entity notifies.
template <class T>
class ViewElement;

template <class T>
ViewElement<T> view(Entity<T> entity);

// A root view of a window, its type erased.
class AnyView {
 public:
  AnyView() = default;
  template <class T>
  AnyView(Entity<T> entity);

  EntityId entity_id() const { return entity_.id(); }
  AnyElement render(Window& window, App& app) const { return render_(entity_, window, app); }
  explicit operator bool() const { return static_cast<bool>(entity_); }

 private:
  AnyEntity entity_;
  AnyElement (*render_)(const AnyEntity&, Window&, App&) = nullptr;
};

}  // namespace ulvo_gui
