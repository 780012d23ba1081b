#pragma once
// What makes an element interactive: key context, focus, action and key listeners, pointer
// listeners, clicks, hover/active/group/focus styles, cursor, tooltip, scrolling, drag source and
// drop targets. `Interactive<Self>` gives an element the chained setters; the element owns an
// `Interactivity` and calls it around the prepaint of its children and before it paints.
//
//   div().id("row").track_focus(handle).key_context("UlvoList")
//       .hover([](StyleRefinement s) { return std::move(s).bg(hover); })
//       .on_click([](const ClickEvent& e, Window& w, App& app) { ... })
//
// Listeners get the window and the app; they run between frames, on the rendered frame. Stateful
// parts (clicks, the active style, tooltips, dragging, hover callbacks) keep their state under
// the element's id, so the element needs one. A scroll container keeps its position in the
// handle it tracks, else under its id; with neither it stays at its start.

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <typeindex>
#include <vector>

#include "libs/ulvo-base/panic.h"
#include "libs/ulvo-gui/dispatch.h"
#include "libs/ulvo-gui/drag.h"
#include "libs/ulvo-gui/element.h"
#include "libs/ulvo-gui/element_storage.h"
#include "libs/ulvo-gui/focus.h"
#include "libs/ulvo-gui/pointer.h"
#include "libs/ulvo-gui/scroll.h"
#include "libs/ulvo-gui/style.h"

namespace ulvo_gui {

// A style that refines another while a state holds (hovered, pressed, focused, dragged over).
// Only what is painted applies (colours, borders' colour, radii, shadows, opacity, text); a
// refinement changes layout never, so a hover cannot move anything. A property applies when it
// differs from its default.
class StyleRefinement : public Styled<StyleRefinement> {
 public:
  Style& style() { return style_; }
  // Applies whatever it names, full opacity included: a state may bring back an element that
  // rests faded out (a close button shown while its row is hovered).
  StyleRefinement opacity(float factor) && {
    opacity_ = std::clamp(factor, 0.0f, 1.0f);
    return std::move(*this);
  }
  void apply_to(Style& target) const;

 private:
  Style style_;
  std::optional<float> opacity_;
};

using Refine = std::function<StyleRefinement(StyleRefinement)>;

class Interactivity : public ElementStorage {
 public:
  using ActionFn = std::function<void(const Action&, Propagation&, Window&, App&)>;
  using KeyFn = std::function<void(const KeyDownEvent*, const KeyUpEvent*, Propagation&, Window&, App&)>;
  // Pointer listeners of the element: they get its hitbox.
  using PointerFn = std::function<void(const PointerEvent&, PointerDispatch&, HitboxId, Window&, App&)>;
  using ClickFn = std::function<void(const ClickEvent&, Window&, App&)>;

  std::optional<KeyContext> key_context;
  std::optional<FocusHandle> focus;
  struct ActionHook {
    std::type_index type;
    DispatchPhase phase;
    ActionFn fn;
  };
  std::vector<ActionHook> actions;
  struct KeyHook {
    DispatchPhase phase;
    KeyFn fn;
  };
  std::vector<KeyHook> keys;
  std::optional<std::string> group;
  std::optional<ScrollHandle> scroll;
  std::optional<CursorStyle> cursor;
  bool occlude = false;

  struct PressOutside {
    std::optional<MouseButton> button;  // none: a press of any button
    std::function<void(const MouseDownEvent&, PointerDispatch&, Window&, App&)> fn;
  };
  struct GroupStyle {
    std::string group;
    StyleRefinement style;
  };
  struct DragOverStyle {
    std::type_index type;
    StyleRefinement style;
    std::function<bool(const AnyDrag&)> accepts;  // empty: every payload of the type
  };
  struct DropHook {
    std::type_index type;
    std::function<void(const AnyDrag&, Window&, App&)> fn;
  };
  struct DragSource {
    std::function<AnyDrag()> make;
    std::function<AnyView(const AnyDrag&, Window&, App&)> ghost;
  };
  // A hover, press or focus style, kept apart: a refinement carries a whole style, and most
  // elements that set one set only one.
  struct StateStyle : ElementStorage {
    explicit StateStyle(StyleRefinement style) : refinement(std::move(style)) {}
    StyleRefinement refinement;
  };
  // The pointer listeners, state styles, tooltip and dragging: set on fewer elements than the
  // rest, and shared (not copied) with the listeners a frame registers, which outlive the element.
  struct Parts {
    // In the element storage, like the parts themselves: most elements that listen add one or two.
    std::vector<PointerFn, element_storage::Allocator<PointerFn>> pointer;
    std::vector<PressOutside, element_storage::Allocator<PressOutside>> presses_outside;
    // Shared handles, so that a callback the owner already shares is not wrapped again.
    std::vector<std::shared_ptr<const ClickFn>, element_storage::Allocator<std::shared_ptr<const ClickFn>>> clicks;
    std::function<void(bool, Window&, App&)> hover_listener;
    std::unique_ptr<StateStyle> hover_style, active_style, focus_style;
    std::vector<GroupStyle> group_hover_styles;
    std::vector<DragOverStyle> drag_over_styles;
    std::vector<DropHook> drops;
    std::optional<DragSource> drag_source;
    std::function<AnyView(Window&, App&)> tooltip;
  };
  // Made on first use by the setters.
  Parts& parts();

  // Around the prepaint of the element's children: registers the element's dispatch node,
  // hitbox and listeners, and answers the offset by which its children are scrolled. `style`
  // tells whether it scrolls; `node` is its layout node.
  Point begin_prepaint(Bounds bounds, std::optional<ElementId> id, const Style& style, layout::NodeId node,
                       Window& window, App& app);
  // `children`: the element's children, prepared (a scroll handle records their bounds).
  void end_prepaint(std::span<const AnyElement> children, Window& window, App& app);
  // Before the element paints: the style refined by its current states, and hover callbacks.
  void refine(Style& style, Window& window, App& app);
  // Whether painting calls back into the owner (a hover callback), so it must run unseen too.
  bool calls_back_in_paint() const { return parts_ && parts_->hover_listener; }

  // The hitbox of this frame (0 when the element registered none).
  HitboxId hitbox() const { return hitbox_; }
  // Whether the style makes a scroll container that the wheel moves.
  static bool scrolls(const Style& style);

 private:
  struct Shared;
  bool needs_node() const;
  bool needs_hitbox(const Style& style) const;
  bool stateful() const;
  void add_listeners(Window& window, App& app);
  void add_tooltip(Window& window, App& app);

  std::shared_ptr<Parts> parts_;
  HitboxId hitbox_ = 0;
  bool pushed_node_ = false;
  bool pushed_group_ = false;
  std::vector<std::optional<HitboxId>> group_hitboxes_;
  std::shared_ptr<Shared> shared_;
  Bounds bounds_;
  Point scroll_offset_;
  std::optional<ScrollHandle> scroll_used_;
};

template <class Self>
class Interactive {
 public:
  // ---- Keys, actions and focus
  Self key_context(std::string_view context) && {
    auto parsed = KeyContext::parse(context);
    if (!parsed) ulvo_base::fatal(parsed.error().chain());
    return set([&](Interactivity& i) { i.key_context = std::move(*parsed); });
  }
  // The element tracks the handle: it is the handle's element for focus, traversal and keys,
  // and a press on it focuses it (unless something inside prevented that).
  Self track_focus(const FocusHandle& handle) && {
    return set([&](Interactivity& i) { i.focus = handle; });
  }
  // `fn(const A&, Window&, App&)` or `fn(const A&, Propagation&, Window&, App&)`, bubble phase.
  template <class A, class F>
  Self on_action(F fn) && {
    return set([&](Interactivity& i) { i.actions.push_back({typeid(A), DispatchPhase::Bubble, typed_action<A>(std::move(fn))}); });
  }
  template <class A, class F>
  Self capture_action(F fn) && {
    return set([&](Interactivity& i) { i.actions.push_back({typeid(A), DispatchPhase::Capture, typed_action<A>(std::move(fn))}); });
  }
  // `fn(const KeyDownEvent&, Propagation&, Window&, App&)`.
  template <class F>
  Self on_key_down(F fn) && {
    return key_hook(DispatchPhase::Bubble, [fn = std::move(fn)](const KeyDownEvent* down, const KeyUpEvent*,
                                                                  Propagation& p, Window& w, App& app) mutable {
      if (down) fn(*down, p, w, app);
    });
  }
  template <class F>
  Self capture_key_down(F fn) && {
    return key_hook(DispatchPhase::Capture, [fn = std::move(fn)](const KeyDownEvent* down, const KeyUpEvent*,
                                                                   Propagation& p, Window& w, App& app) mutable {
      if (down) fn(*down, p, w, app);
    });
  }
  template <class F>
  Self on_key_up(F fn) && {
    return key_hook(DispatchPhase::Bubble, [fn = std::move(fn)](const KeyDownEvent*, const KeyUpEvent* up,
                                                                  Propagation& p, Window& w, App& app) mutable {
      if (up) fn(*up, p, w, app);
    });
  }

  // ---- Pointer: `fn(const Event&, PointerDispatch&, Window&, App&)`, while hovered unless said
  // These three keep the callable itself, so a small one is stored without an allocation.
  template <class F>
  Self on_mouse_down(MouseButton button, F fn) && {
    return mouse<MouseDownEvent>(button, DispatchPhase::Bubble, std::move(fn));
  }
  template <class F>
  Self capture_mouse_down(MouseButton button, F fn) && {
    return mouse<MouseDownEvent>(button, DispatchPhase::Capture, std::move(fn));
  }
  template <class F>
  Self on_mouse_up(MouseButton button, F fn) && {
    return mouse<MouseUpEvent>(button, DispatchPhase::Bubble, std::move(fn));
  }
  // A release anywhere but over the element.
  Self on_mouse_up_out(MouseButton button, std::function<void(const MouseUpEvent&, PointerDispatch&, Window&, App&)> fn) && {
    return set([&](Interactivity& i) {
      i.parts().pointer.push_back([button, fn = std::move(fn)](const PointerEvent& e, PointerDispatch& cx, HitboxId hitbox,
                                                        Window& w, App& app) {
        auto* up = std::get_if<MouseUpEvent>(&e);
        if (up && up->button == button && cx.phase() == DispatchPhase::Bubble && !cx.hovered(hitbox)) fn(*up, cx, w, app);
      });
    });
  }
  // A press anywhere outside the element's bounds, seen in the capture phase before any element
  // acts on it; the press goes on to what is under the pointer (closing a popup on an outside
  // press must not swallow that press).
  Self on_mouse_down_out(MouseButton button, std::function<void(const MouseDownEvent&, PointerDispatch&, Window&, App&)> fn) && {
    return set([&](Interactivity& i) { i.parts().presses_outside.push_back({button, std::move(fn)}); });
  }
  // The same for a press of any button (what closes a popup: any click away from it).
  Self on_any_mouse_down_out(std::function<void(const MouseDownEvent&, PointerDispatch&, Window&, App&)> fn) && {
    return set([&](Interactivity& i) { i.parts().presses_outside.push_back({std::nullopt, std::move(fn)}); });
  }
  Self on_mouse_move(std::function<void(const MouseMoveEvent&, PointerDispatch&, Window&, App&)> fn) && {
    return set([&](Interactivity& i) {
      i.parts().pointer.push_back([fn = std::move(fn)](const PointerEvent& e, PointerDispatch& cx, HitboxId hitbox, Window& w,
                                               App& app) {
        auto* move = std::get_if<MouseMoveEvent>(&e);
        if (move && cx.phase() == DispatchPhase::Bubble && cx.hovered(hitbox)) fn(*move, cx, w, app);
      });
    });
  }
  Self on_scroll_wheel(std::function<void(const ScrollWheelEvent&, PointerDispatch&, Window&, App&)> fn) && {
    return set([&](Interactivity& i) {
      i.parts().pointer.push_back([fn = std::move(fn)](const PointerEvent& e, PointerDispatch& cx, HitboxId hitbox, Window& w,
                                               App& app) {
        auto* wheel = std::get_if<ScrollWheelEvent>(&e);
        if (wheel && cx.phase() == DispatchPhase::Bubble && cx.hovered(hitbox)) fn(*wheel, cx, w, app);
      });
    });
  }
  // A left press and release on the element, or Space or Enter while it is focused (once per
  // press: auto-repeats of a held key do not click again).
  Self on_click(std::function<void(const ClickEvent&, Window&, App&)> fn) && {
    return set([&](Interactivity& i) {
      i.parts().clicks.push_back(std::allocate_shared<const Interactivity::ClickFn>(
          element_storage::Allocator<Interactivity::ClickFn>(), std::move(fn)));
    });
  }
  Self on_click(std::shared_ptr<const Interactivity::ClickFn> fn) && {
    return set([&](Interactivity& i) { i.parts().clicks.push_back(std::move(fn)); });
  }
  // `fn(hovered, window, app)` when the pointer enters or leaves (also by layout moving it).
  Self on_hover(std::function<void(bool, Window&, App&)> fn) && {
    return set([&](Interactivity& i) { i.parts().hover_listener = std::move(fn); });
  }
  // Content under the element is not hit (overlays, menus, popovers).
  Self occlude() && {
    return set([](Interactivity& i) { i.occlude = true; });
  }
  Self cursor(CursorStyle style) && {
    return set([=](Interactivity& i) { i.cursor = style; });
  }
  Self cursor_pointer() && { return std::move(*this).cursor(CursorStyle::PointingHand); }
  Self cursor_text() && { return std::move(*this).cursor(CursorStyle::IBeam); }
  // Shows the view `build` makes beside the pointer after it rested on the element a while.
  Self tooltip(std::function<AnyView(Window&, App&)> build) && {
    return set([&](Interactivity& i) { i.parts().tooltip = std::move(build); });
  }

  // ---- State styles
  Self hover(const Refine& refine) && {
    return set([&](Interactivity& i) { i.parts().hover_style = std::make_unique<Interactivity::StateStyle>(refine(StyleRefinement{})); });
  }
  Self active(const Refine& refine) && {
    return set([&](Interactivity& i) { i.parts().active_style = std::make_unique<Interactivity::StateStyle>(refine(StyleRefinement{})); });
  }
  Self focus_style(const Refine& refine) && {
    return set([&](Interactivity& i) { i.parts().focus_style = std::make_unique<Interactivity::StateStyle>(refine(StyleRefinement{})); });
  }
  // Names this element as a hover group for the elements inside it.
  Self group(std::string name) && {
    return set([&](Interactivity& i) { i.group = std::move(name); });
  }
  Self group_hover(std::string group, const Refine& refine) && {
    return set([&](Interactivity& i) { i.parts().group_hover_styles.push_back({std::move(group), refine(StyleRefinement{})}); });
  }

  // ---- Scrolling
  // The element's scroll position lives in `handle` (else in its state under its id).
  Self track_scroll(const ScrollHandle& handle) && {
    return set([&](Interactivity& i) { i.scroll = handle; });
  }

  // ---- Drag and drop
  // Dragging the element carries `payload`; `ghost(payload, window, app)` makes the view drawn
  // under the pointer.
  template <class T>
  Self on_drag(T payload, std::function<AnyView(const T&, Window&, App&)> ghost) && {
    return set([&](Interactivity& i) {
      i.parts().drag_source = Interactivity::DragSource{
          [payload = std::move(payload)] { return AnyDrag::of(payload); },
          [ghost = std::move(ghost)](const AnyDrag& drag, Window& w, App& app) {
            return ghost ? ghost(*drag.payload<T>(), w, app) : AnyView();
          }};
    });
  }
  template <class T>
  Self drag_over(const Refine& refine) && {
    return set([&](Interactivity& i) { i.parts().drag_over_styles.push_back({typeid(T), refine(StyleRefinement{}), {}}); });
  }
  // Only while the T over the element passes `accepts` (a payload from the same list, say).
  template <class T>
  Self drag_over_when(std::function<bool(const T&)> accepts, const Refine& refine) && {
    return set([&](Interactivity& i) {
      i.parts().drag_over_styles.push_back({typeid(T), refine(StyleRefinement{}),
                                    [accepts = std::move(accepts)](const AnyDrag& drag) { return accepts(*drag.payload<T>()); }});
    });
  }
  // `fn(payload, move, window, app)` on every pointer move while a drag of a T is under way,
  // wherever the pointer is: what follows a drag (a resize edge) loses the pointer at once. The
  // move that starts the drag is seen too.
  template <class T>
  Self on_drag_move(std::function<void(const T&, const MouseMoveEvent&, Window&, App&)> fn) && {
    return set([&](Interactivity& i) {
      i.parts().pointer.push_back([fn = std::move(fn)](const PointerEvent& e, PointerDispatch& cx, HitboxId, Window& w,
                                               App& app) {
        auto* move = std::get_if<MouseMoveEvent>(&e);
        if (!move || cx.phase() != DispatchPhase::Bubble) return;
        // Asked now, not of the dispatch: a source inside this element may have started the
        // drag earlier in this same move.
        const AnyDrag* drag = active_drag(app);
        if (drag_carries<T>(drag)) fn(*drag->payload<T>(), *move, w, app);
      });
    });
  }
  template <class T>
  Self on_drop(std::function<void(const T&, Window&, App&)> fn) && {
    return set([&](Interactivity& i) {
      i.parts().drops.push_back({typeid(T), [fn = std::move(fn)](const AnyDrag& drag, Window& w, App& app) {
                           fn(*drag.payload<T>(), w, app);
                         }});
    });
  }

 private:
  template <class F>
  Self set(F&& change) {
    change(static_cast<Self&>(*this).interactivity());
    return static_cast<Self&&>(*this);
  }
  template <class A, class F>
  static Interactivity::ActionFn typed_action(F fn) {
    return [fn = std::move(fn)](const Action& action, Propagation& p, Window& w, App& app) mutable {
      const auto& typed = static_cast<const A&>(action);
      if constexpr (std::is_invocable_v<F&, const A&, Propagation&, Window&, App&>) fn(typed, p, w, app);
      else fn(typed, w, app);
    };
  }
  Self key_hook(DispatchPhase phase, Interactivity::KeyFn fn) {
    return set([&](Interactivity& i) { i.keys.push_back({phase, std::move(fn)}); });
  }
  template <class E, class F>
  Self mouse(MouseButton button, DispatchPhase phase, F fn) {
    return set([&](Interactivity& i) {
      i.parts().pointer.push_back([button, phase, fn = std::move(fn)](const PointerEvent& e, PointerDispatch& cx,
                                                               HitboxId hitbox, Window& w, App& app) mutable {
        auto* event = std::get_if<E>(&e);
        if (event && event->button == button && cx.phase() == phase && cx.hovered(hitbox)) fn(*event, cx, w, app);
      });
    });
  }
};

}  // namespace ulvo_gui
