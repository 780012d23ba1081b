/*
 * Turns the settings gathered in an `Interactivity` into working behaviour for one frame.
 * `begin_prepaint` registers the dispatch node, hitbox and listeners and answers the scroll
 * offset; `end_prepaint` closes what it opened once the children are placed; `refine` then adjusts
 * the style just before painting. Listeners write presses, drag starts and tooltip state into a
 * `Shared` object kept under the element's id, and a later frame's `begin_prepaint` and `refine`
 * read it back. The three must run in that order, on the same object, with the children prepared
 * between the first two.
 */
#include "libs/ulvo-gui/interactive.h"

#include <cmath>

#include "libs/ulvo-gui/anchored.h"
#include "libs/ulvo-gui/app.h"
#include "libs/ulvo-gui/interaction.h"
#include "libs/ulvo-gui/window.h"

namespace ulvo_gui {

// How long the pointer rests on an element before its tooltip shows, and where it shows.
constexpr std::chrono::milliseconds tooltip_delay{500};
constexpr Point tooltip_offset{0, 20};
// One line of a wheel, in rems.
constexpr float wheel_line_rems = 1.25f;
// Tooltips paint above menus and popovers.
constexpr std::uint64_t tooltip_priority = 1u << 20;

// Compares each painted property with a default-built style, so a refinement can't set one back to
// its default: naming the default background leaves the target's own background in place. Opacity
// and the text fields are optionals instead, so any value set there applies, an opacity of 1
// included.
void StyleRefinement::apply_to(Style& target) const {
  const Style defaults;
  if (style_.background != defaults.background) target.background = style_.background;
  if (style_.border_color != defaults.border_color) target.border_color = style_.border_color;
  if (style_.corner_radii != defaults.corner_radii) target.corner_radii = style_.corner_radii;
  if (style_.shadows != defaults.shadows) target.shadows = style_.shadows;
  if (opacity_) target.opacity = *opacity_;
  const auto& text = style_.text;
  auto& into = target.text;
  auto take = [](auto& to, const auto& from) {
    if (from) to = from;
  };
  take(into.family, text.family);
  take(into.weight, text.weight);
  take(into.italic, text.italic);
  take(into.ligatures, text.ligatures);
  take(into.font_size, text.font_size);
  take(into.size_scale, text.size_scale);
  take(into.line_height, text.line_height);
  take(into.color, text.color);
  take(into.background, text.background);
  take(into.underline, text.underline);
  take(into.strikethrough, text.strikethrough);
  take(into.tabular_figures, text.tabular_figures);
}

// What an interactive element keeps across frames, under its id.
struct Interactivity::Shared {
  // The timer goes with the state, so an element whose state is dropped leaves none waiting.
  ~Shared() { cancel_tooltip(); }

  void cancel_tooltip() {
    if (tooltip_timer && scheduler) scheduler->cancel_timer(*tooltip_timer);
    tooltip_timer.reset();
  }

  std::shared_ptr<Scheduler> scheduler;
  HitboxId hitbox = 0;  // of the last frame
  Bounds bounds;
  // Set by a left press on the element and consumed by the next left release that reaches it.
  std::optional<MouseDownEvent> pending_press;
  bool pressed = false;
  bool hovered = false;
  // Where a left press landed on the element; cleared by a release or once the drag starts.
  std::optional<Point> drag_start;
  std::optional<Scheduler::TimerId> tooltip_timer;
  // Set while the tooltip shows, and fixed at that moment: the tooltip doesn't follow the pointer.
  std::optional<Point> tooltip_at;
  ScrollHandle scroll;
};

bool Interactivity::scrolls(const Style& style) {
  return style.layout.overflow.width == layout::Overflow::Scroll ||
         style.layout.overflow.height == layout::Overflow::Scroll;
}

namespace {
// True for any overflow but Visible, so for scroll containers too.
bool clips(const Style& style) {
  return style.layout.overflow.width != layout::Overflow::Visible ||
         style.layout.overflow.height != layout::Overflow::Visible;
}
}  // namespace

Interactivity::Parts& Interactivity::parts() {
  if (!parts_) parts_ = std::allocate_shared<Parts>(element_storage::Allocator<Parts>());
  return *parts_;
}

// Clicks alone make no node: the keyboard click needs a focus handle, and that already asks for
// one.
bool Interactivity::needs_node() const {
  return key_context || focus || !actions.empty() || !keys.empty();
}

// Must name everything `add_listeners` handles, since that runs only when there is a hitbox. Group
// hover styles are absent because they test the group's hitbox, not this element's.
bool Interactivity::needs_hitbox(const Style& style) const {
  if (cursor || occlude || focus || group || scrolls(style)) return true;
  if (!parts_) return false;
  const Parts& p = *parts_;
  return !p.pointer.empty() || !p.presses_outside.empty() || !p.clicks.empty() || p.hover_listener || p.hover_style ||
         p.active_style || p.tooltip || p.drag_source || !p.drops.empty() || !p.drag_over_styles.empty();
}

bool Interactivity::stateful() const {
  if (!parts_) return false;
  const Parts& p = *parts_;
  return !p.clicks.empty() || p.active_style || p.tooltip || p.drag_source || p.hover_listener;
}

Point Interactivity::begin_prepaint(Bounds bounds, std::optional<ElementId> id, const Style& style, layout::NodeId node,
                                    Window& window, App& app) {
  bounds_ = bounds;
  // A scroll container without a handle keeps its position under its id; without either it
  // stays at the start.
  bool own_scroll = !scroll && scrolls(style) && id;
  // `own_scroll` already implies an id, so only the stateful parts can reach the fatal error.
  if (stateful() || own_scroll) {
    if (!id) ulvo_base::fatal("an element with clicks, an active style, a tooltip, dragging or a hover callback "
                              "needs an id");
    shared_ = window.element_state<std::shared_ptr<Shared>>(window.current_global_id(),
                                                            [] { return std::make_shared<Shared>(); });
    shared_->scheduler = app.scheduler();
    // Refreshed each frame, so that a drag starting later measures its grab offset from where the
    // element now is.
    shared_->bounds = bounds;
  }

  if (needs_node()) {
    auto& tree = frame_dispatch_tree(window);
    tree.push_node();
    pushed_node_ = true;
    if (key_context) tree.set_key_context(*key_context);
    if (focus) tree.set_focusable(*focus);
    for (auto& hook : actions) {
      // The function is copied into the tree because it is called after this element is gone;
      // window and app are held by reference and must outlive the frame.
      tree.on_action(hook.type, hook.phase, [fn = hook.fn, &window, &app](const Action& a, Propagation& p) {
        fn(a, p, window, app);
      });
    }
    for (auto& hook : keys) {
      tree.on_key(hook.phase, [fn = hook.fn, &window, &app](const KeyDownEvent* down, const KeyUpEvent* up,
                                                           Propagation& p) { fn(down, up, p, window, app); });
    }
    if (parts_ && !parts_->clicks.empty() && focus) {
      // Space and Enter on the focused element click it, once per press: a held key's
      // auto-repeats would otherwise run a "Commit" or "Delete" button again and again. The
      // repeats go on to the other key listeners.
      tree.on_key(DispatchPhase::Bubble, [parts = std::shared_ptr<const Parts>(parts_), handle = *focus, bounds,
                                          &window, &app](
                                             const KeyDownEvent* down, const KeyUpEvent*, Propagation& p) {
        if (!down || down->repeat || down->keystroke.modifiers.any()) return;
        if (down->keystroke.key != "space" && down->keystroke.key != "enter") return;
        // Keys bubble up from focused descendants too; only a key meant for this very element may
        // click it.
        if (!handle.is_focused(window)) return;
        ClickEvent click;
        // There is no pointer position for a key, so both ends of the click sit at the element's
        // centre.
        click.down.position = click.up.position = bounds.center();
        click.keyboard = true;
        for (auto& fn : parts->clicks) (*fn)(click, window, app);
        p.stop_propagation();
      });
    }
  }

  if (parts_) {
    // Looked up before the element's own group is pushed below, so an element that names a group
    // and styles itself by the same name refers to an enclosing one. The entries stay parallel to
    // `group_hover_styles`; `refine` indexes both alike.
    for (auto& style_of_group : parts_->group_hover_styles)
      group_hitboxes_.push_back(frame_hover_groups(window).find(style_of_group.group));
  }

  if (needs_hitbox(style)) {
    hitbox_ = window.insert_hitbox(bounds, occlude).id;
    if (shared_) shared_->hitbox = hitbox_;
    if (cursor) request_cursor(window, hitbox_, *cursor);
    add_listeners(window, app);
  }
  if (parts_ && parts_->tooltip && shared_ && shared_->tooltip_at) add_tooltip(window, app);

  if (group) {
    // Naming a group forces a hitbox, so `hitbox_` is set by now.
    frame_hover_groups(window).push(*group, hitbox_);
    pushed_group_ = true;
  }

  // An element that clips without scrolling still shifts its children when it tracks a handle; it
  // just gets no wheel listener.
  if ((scrolls(style) || clips(style)) && (scroll || own_scroll)) {
    ScrollHandle handle = scroll ? *scroll : shared_->scroll;
    handle.record_frame(bounds, window.content_size(node));
    scroll_offset_ = handle.offset();
    scroll_used_ = handle;
    if (scrolls(style)) {
      bool x = style.layout.overflow.width == layout::Overflow::Scroll;
      bool y = style.layout.overflow.height == layout::Overflow::Scroll;
      add_pointer_listener(window, [handle, x, y, hitbox = hitbox_, &window](const PointerEvent& e, PointerDispatch& cx) {
        auto* wheel = std::get_if<ScrollWheelEvent>(&e);
        if (!wheel || cx.phase() != DispatchPhase::Bubble || !cx.hovered(hitbox)) return;
        // A line is 1.25 rems, so with a rem of 16 it moves 20. An axis that doesn't scroll gets 0
        // and can't count as movement.
        Point delta = wheel->pixel_delta(window.rem_size() * wheel_line_rems);
        // The innermost scroller that can move takes the wheel; at its end the one around it does.
        if (handle.scroll_by({x ? delta.x : 0, y ? delta.y : 0})) {
          window.refresh();
          cx.stop_propagation();
        }
      });
    }
  }
  return scroll_offset_;
}

// The listeners outlive this object, so they capture the hitbox, state and parts by value rather
// than `this`. Focus is handled before the early return, as it works without any parts.
void Interactivity::add_listeners(Window& window, App& app) {
  HitboxId hitbox = hitbox_;
  auto shared = shared_;
  // The listeners share the element's parts instead of copying every function in them.
  std::shared_ptr<const Parts> parts = parts_;
  if (parts) {
    for (std::size_t i = 0; i < parts->pointer.size(); ++i) {
      add_pointer_listener(window, [parts, i, hitbox, &window, &app](const PointerEvent& e, PointerDispatch& cx) {
        parts->pointer[i](e, cx, hitbox, window, app);
      });
    }
    for (std::size_t i = 0; i < parts->presses_outside.size(); ++i) {
      add_pointer_listener(window, [parts, i, bounds = bounds_, &window, &app](const PointerEvent& e,
                                                                                PointerDispatch& cx) {
        const PressOutside& outside = parts->presses_outside[i];
        auto* down = std::get_if<MouseDownEvent>(&e);
        // Tested against the bounds rather than the hitbox, so a press on something covering the
        // element still counts as inside. Propagation is left to the callback.
        if (!down || (outside.button && down->button != *outside.button) || cx.phase() != DispatchPhase::Capture) return;
        if (!bounds.contains(down->position)) outside.fn(*down, cx, window, app);
      });
    }
  }
  if (focus) {
    // The innermost element that tracks focus takes the press, unless something inside it
    // prevented that; those around it then leave it alone.
    add_pointer_listener(window, [handle = *focus, hitbox, &window](const PointerEvent& e, PointerDispatch& cx) {
      if (!std::holds_alternative<MouseDownEvent>(e) || cx.phase() != DispatchPhase::Bubble) return;
      if (!cx.hovered(hitbox) || cx.default_prevented()) return;
      handle.focus(window);
      cx.prevent_default();
    });
  }
  if (!parts) return;
  if (!parts->clicks.empty()) {
    add_pointer_listener(window, [parts, shared, hitbox, &window, &app](const PointerEvent& e, PointerDispatch& cx) {
      if (auto* down = std::get_if<MouseDownEvent>(&e)) {
        // Every press starts afresh, so a release can only finish a press on this element.
        if (cx.phase() == DispatchPhase::Capture && down->button == MouseButton::Left)
          shared->pending_press = cx.hovered(hitbox) ? std::optional(*down) : std::nullopt;
        return;
      }
      auto* up = std::get_if<MouseUpEvent>(&e);
      if (!up || up->button != MouseButton::Left || cx.phase() != DispatchPhase::Bubble) return;
      // Taken even when the release is elsewhere, so a press dragged off the element is forgotten
      // rather than finished later.
      auto press = std::exchange(shared->pending_press, std::nullopt);
      if (!press || !cx.hovered(hitbox)) return;
      ClickEvent click{*press, *up, false};
      for (auto& fn : parts->clicks) (*fn)(click, window, app);
      // Stops here so that a clickable element around this one doesn't click as well.
      cx.stop_propagation();
    });
  }
  if (parts->active_style) {
    add_pointer_listener(window, [shared, hitbox, &window](const PointerEvent& e, PointerDispatch& cx) {
      // Works in the capture phase so that an inner listener stopping the bubble can't leave the
      // element looking pressed. A left release clears the state wherever the pointer is.
      if (cx.phase() != DispatchPhase::Capture) return;
      bool was = shared->pressed;
      if (auto* down = std::get_if<MouseDownEvent>(&e); down && down->button == MouseButton::Left)
        shared->pressed = cx.hovered(hitbox);
      if (auto* up = std::get_if<MouseUpEvent>(&e); up && up->button == MouseButton::Left) shared->pressed = false;
      if (shared->pressed != was) window.refresh();
    });
  }
  if (parts->tooltip) {
    add_pointer_listener(window, [shared, hitbox, &window](const PointerEvent& e, PointerDispatch& cx) {
      if (cx.phase() != DispatchPhase::Bubble) return;
      // Drops both a waiting timer and a visible tooltip, but asks for a frame only when one was
      // visible.
      auto hide = [&] {
        shared->cancel_tooltip();
        if (std::exchange(shared->tooltip_at, std::nullopt)) window.refresh();
      };
      if (std::holds_alternative<MouseDownEvent>(e)) return hide();
      auto* move = std::get_if<MouseMoveEvent>(&e);
      if (!move) return;
      if (!cx.hovered(hitbox)) return hide();
      // A running timer isn't restarted by further moves: entering at 0 ms and moving again at 300
      // ms still shows the tooltip at 500 ms.
      if (shared->tooltip_at || shared->tooltip_timer) return;
      // Held weakly, so the waiting timer doesn't keep the state alive.
      std::weak_ptr<Shared> weak = shared;
      shared->tooltip_timer = shared->scheduler->add_timer(
          window.app().now() + tooltip_delay, [weak, &window] {
            auto state = weak.lock();
            if (!state) return;
            // Cleared before the checks, so that a later move can start a new timer even when this
            // one shows nothing.
            state->tooltip_timer.reset();
            auto at = mouse_position(window);
            // Frames may have passed since the timer was set, so this asks about the hitbox stored
            // by the latest one, not the one the listener captured.
            if (!at || !is_hovered(window, state->hitbox)) return;
            state->tooltip_at = *at + tooltip_offset;
            window.refresh();
          });
    });
  }
  if (parts->drag_source) {
    add_pointer_listener(window, [parts, shared, hitbox, &window, &app](const PointerEvent& e, PointerDispatch& cx) {
      const DragSource& source = *parts->drag_source;
      if (auto* down = std::get_if<MouseDownEvent>(&e)) {
        if (cx.phase() == DispatchPhase::Capture && down->button == MouseButton::Left)
          shared->drag_start = cx.hovered(hitbox) ? std::optional(down->position) : std::nullopt;
        return;
      }
      if (std::holds_alternative<MouseUpEvent>(e)) {
        shared->drag_start.reset();
        return;
      }
      auto* move = std::get_if<MouseMoveEvent>(&e);
      if (!move || cx.phase() != DispatchPhase::Bubble || !shared->drag_start) return;
      // Asks the app for the current drag, so once an inner source has started one in this same
      // move, an outer source doesn't replace it.
      if (move->pressed_button != MouseButton::Left || active_drag(app)) return;
      Point moved = move->position - *shared->drag_start;
      // Straight-line distance from the press: a move of 3 across and 4 down counts as 5. Reaching
      // the threshold exactly starts the drag.
      if (std::hypot(moved.x, moved.y) < drag_threshold) return;
      AnyDrag drag = source.make();
      drag.position = move->position;
      // Measured from the press, not from the current position: a press at (110, 60) on an element
      // at (100, 50) gives (10, 10).
      drag.grab_offset = *shared->drag_start - shared->bounds.origin;
      drag.ghost = source.ghost(drag, window, app);
      // One press starts at most one drag; the next needs a new press.
      shared->drag_start.reset();
      start_drag(app, std::move(drag));
      window.refresh();
    });
  }
  for (std::size_t i = 0; i < parts->drops.size(); ++i) {
    add_pointer_listener(window, [parts, i, hitbox, &window, &app](const PointerEvent& e, PointerDispatch& cx) {
      const DropHook& drop = parts->drops[i];
      if (!std::holds_alternative<MouseUpEvent>(e) || cx.phase() != DispatchPhase::Bubble) return;
      const AnyDrag* drag = cx.active_drag();
      // The type must match before the call, because the callbacks made by `on_drop` read the
      // payload as their own type without checking.
      if (!drag || drag->type() != drop.type || !cx.hovered(hitbox)) return;
      drop.fn(*drag, window, app);
      cx.stop_propagation();
    });
  }
}

// Runs in each frame while the tooltip shows, building its view anew. It is laid out as a root of
// its own and drawn deferred, so it takes no room in the element's layout.
void Interactivity::add_tooltip(Window& window, App& app) {
  AnyView view = parts_->tooltip(window, app);
  if (!view) return;
  AnyElement tip(anchored().position(*shared_->tooltip_at).child(view.render(window, app)));
  tip.layout_as_root({}, window, app);
  window.defer_draw(std::move(tip), {0, 0}, tooltip_priority);
}

void Interactivity::end_prepaint(std::span<const AnyElement> children, Window& window, App&) {
  if (scroll_used_) {
    std::vector<Bounds> placed;
    placed.reserve(children.size());
    // Children are recorded relative to the scrolled content, so their bounds don't change with
    // scrolling: with the element at y 100 and an offset of -40 the content starts at 60, and a
    // child at 90 is recorded at 30.
    Point origin = bounds_.origin + scroll_offset_;
    for (auto& child : children) placed.push_back(child.bounds().offset(Point{0, 0} - origin));
    scroll_used_->record_children(std::move(placed));
  }
  // The flags match each pop to a push made in `begin_prepaint`; an unmatched one would leave
  // later elements under the wrong group or node.
  if (pushed_group_) frame_hover_groups(window).pop();
  if (pushed_node_) frame_dispatch_tree(window).pop_node();
}

// Later states win where they set the same property: hover, then group hover, focus, active and
// finally drag over.
void Interactivity::refine(Style& style, Window& window, App& app) {
  if (!parts_) return;
  const Parts& p = *parts_;
  bool hovered = hitbox_ && is_hovered(window, hitbox_);
  if (p.hover_style && hovered) p.hover_style->refinement.apply_to(style);
  for (std::size_t i = 0; i < p.group_hover_styles.size(); ++i) {
    if (group_hitboxes_[i] && is_hovered(window, *group_hitboxes_[i])) p.group_hover_styles[i].style.apply_to(style);
  }
  if (p.focus_style && focus && focus->is_focused(window)) p.focus_style->refinement.apply_to(style);
  // Holds until the left button is released, even after the pointer has left the element.
  if (p.active_style && shared_ && shared_->pressed) p.active_style->refinement.apply_to(style);
  if (!p.drag_over_styles.empty() && hovered) {
    if (const AnyDrag* drag = active_drag(app)) {
      for (auto& over : p.drag_over_styles)
        if (over.type == drag->type() && (!over.accepts || over.accepts(*drag))) over.style.apply_to(style);
    }
  }
  // Compared with the state kept from earlier frames, so the callback runs only on a change. That
  // state starts as false: an element that first appears under the pointer reports true, one that
  // appears elsewhere reports nothing.
  if (p.hover_listener && shared_ && shared_->hovered != hovered) {
    shared_->hovered = hovered;
    p.hover_listener(hovered, window, app);
  }
}

}  // namespace ulvo_gui
