/*
 * Draws the two layers with the divider and turns presses, drags and arrow keys into a new divider
 * place. Rendering needs the component's painted width, which is known only after a paint, so a
 * probe stores the bounds in the keyed `Split` and asks for another frame; until then the after
 * element shows alone. The pointer handlers translate window pixels into a fraction with
 * `pointer_position`, drawing goes back to pixels with `divider_x`, and pointer and keys alike
 * store the result through `move_divider`. Keeping a fraction instead of pixels lets the divider
 * hold its relative place when the component is resized.
 */
#include "components/src/data_display/before_after.h"

#include <algorithm>
#include <array>

#include "components/src/primitives/focus.h"
#include "components/src/primitives/icon.h"
#include "components/src/theme.h"
#include "libs/ulvo-base/log.h"
#include "libs/ulvo-gui/app.h"
#include "libs/ulvo-gui/canvas.h"
#include "libs/ulvo-gui/window.h"

namespace ulvo_components::data_display::before_after {

namespace {

using ulvo_gui::AnyElement;
using ulvo_gui::div;
using ulvo_gui::px;

// A fraction of the usable width, not pixels: from the middle, ten steps reach either end.
constexpr float kKeyStep = 0.05f;

// Stores a new place, logs it and redraws.
void move_divider(const ulvo_gui::Entity<Split>& split, ulvo_gui::ElementId id, float position, ulvo_gui::App& app) {
  split.update(app, [&](Split& state, ulvo_gui::Context<Split>& cx) {
    // The clamp lets callers pass a place beyond the ends, as the key handler does: 1.0 + 0.05 is
    // stored as 1.0. The log line and the redraw follow even when the place stays the same.
    state.position = std::clamp(position, 0.0f, 1.0f);
    ulvo_base::log::debug(kLogTarget, "before-after \"{}\": divider at {:.2f}", id.text(), state.position);
    cx.notify();
  });
}

// Keeps the palette's shadow colour and replaces only its alpha, which is higher outside the light
// theme.
ulvo_gui::BoxShadow handle_shadow(const theme::Theme& theme) {
  ulvo_gui::Hsla color = theme.palette.shadow;
  color.a = theme.mode == theme::ThemeMode::Light ? 0.18f : 0.45f;
  return {color, {0, 1}, 3, 0};
}

}  // namespace

float handle_rems(std::uint8_t density) {
  constexpr std::array<float, 3> kSizes{1.75f, 2.0f, 2.25f};
  // A density above 2 takes the largest size instead of reading past the array.
  return kSizes[std::min<std::size_t>(density, 2)];
}

// The handle's centre stays `half` away from both edges, so the handle is never cut off while the
// component is wide enough for it. With width 300, half 16 and position 0.25 the divider stands at
// 16 + 0.25 * 268 = 83.
float divider_x(float width, float half, float position) { return half + position * (width - 2 * half); }

// The inverse of `divider_x`, for a window coordinate: with bounds starting at 100, width 300 and
// half 16, x = 183 gives (183 - 100 - 16) / 268 = 0.25. The early return also keeps the division
// away from zero, and it covers the zero bounds before the first paint.
std::optional<float> pointer_position(float x, const ulvo_gui::Bounds& bounds, float half) {
  const float usable = bounds.size.width - 2 * half;
  if (usable <= 0) return std::nullopt;
  return std::clamp((x - bounds.origin.x - half) / usable, 0.0f, 1.0f);
}

AnyElement BeforeAfter::render(ulvo_gui::Window& window, ulvo_gui::App& app) {
  const auto& theme = app.global<theme::Theme>();
  const ulvo_gui::ElementId id = split_id_;
  auto split = window.use_keyed_state<Split>(ulvo_gui::ElementId(id, "split"), [](ulvo_gui::Context<Split>&) { return Split{}; });
  auto focus = primitives::focus::keyed_focus_handle(ulvo_gui::ElementId(id, "focus"), true, window, app);
  const Split state = split.read(app);
  const float size = handle_rems(theme.density) * window.rem_size();
  const float half = size * 0.5f;
  const ulvo_gui::Bounds bounds = state.bounds;

  // The transparent border takes up its pixel at all times, so that the focus colour can appear in
  // it without moving the content.
  auto root = std::move(root_)
                  .id(id)
                  .relative()
                  .overflow_hidden()
                  .border(px(1))
                  .border_color(ulvo_gui::Hsla{0, 0, 0, 0})
                  .track_focus(focus)
                  .cursor(ulvo_gui::CursorStyle::ResizeLeftRight);
  root = primitives::focus::focus_ring(std::move(root), app);
  // Added first, so that the before element, the line and the handle are painted over it.
  root = std::move(root).child(div().absolute().top(px(0)).left(px(0)).size_full().child(std::move(after_)));
  if (bounds.size.width > 0) {
    const float x = divider_x(bounds.size.width, half, state.position);
    // The before element keeps the whole component's width (it must not shrink to the clip), so
    // that it lies exactly under the after element and is only cut at the divider.
    root = std::move(root)
               .child(div()
                          .absolute()
                          .top(px(0))
                          .left(px(0))
                          .h_full()
                          .w(px(x))
                          .overflow_hidden()
                          .child(div().flex_none().w(px(bounds.size.width)).h_full().child(std::move(before_))))
               .child(div().absolute().top(px(0)).left(px(x)).h_full().w(px(1)).border_l(px(1)).border_color(theme.palette.on_media))
               .child(div()
                          .absolute()
                          .left(px(x - half))
                          .top(ulvo_gui::percent(50))
                          .mt(px(-half))
                          .size(px(size))
                          .rounded_full()
                          .bg(theme.palette.on_media)
                          .shadow(handle_shadow(theme))
                          .flex()
                          .items_center()
                          .justify_center()
                          .child(primitives::icon::Icon(primitives::icon::IconName::ChevronsLeftRight)
                                     .color(theme.palette.media_backdrop)));
  }
  // The comparison ends the cycle of paint, store and refresh: once the stored bounds equal the
  // painted ones, no further frame is requested. Without it each paint would cause another.
  root = std::move(root).child(ulvo_gui::probe([split](ulvo_gui::Bounds painted, ulvo_gui::Window& w, ulvo_gui::App& owner) {
    if (split.read(owner).bounds == painted) return;
    split.update(owner, [&](Split& s, ulvo_gui::Context<Split>&) { s.bounds = painted; });
    w.refresh();
  }));

  const ulvo_gui::EntityId split_entity = split.id();
  return AnyElement(
      std::move(root)
          .on_mouse_down(ulvo_gui::MouseButton::Left,
                         [split, id, half](const ulvo_gui::MouseDownEvent& down, ulvo_gui::PointerDispatch&,
                                           ulvo_gui::Window&, ulvo_gui::App& owner) {
                           if (auto at = pointer_position(down.position.x, split.read(owner).bounds, half))
                             move_divider(split, id, *at, owner);
                         })
          .on_drag<SplitDrag>(SplitDrag{split_entity}, nullptr)
          .on_drag_move<SplitDrag>([split, id, half, bounds, split_entity](const SplitDrag& drag,
                                                                          const ulvo_gui::MouseMoveEvent& move,
                                                                          ulvo_gui::Window&, ulvo_gui::App& owner) {
            // Another comparison's drag carries the same type, so the entity id decides whether
            // this divider is the one being moved.
            if (drag.split != split_entity) return;
            if (auto at = pointer_position(move.position.x, bounds, half)) move_divider(split, id, *at, owner);
          })
          .on_key_down([split, id](const ulvo_gui::KeyDownEvent& key, ulvo_gui::Propagation& propagation,
                                   ulvo_gui::Window&, ulvo_gui::App& owner) {
            const std::string& name = key.keystroke.key;
            // Other keys, and arrows with a modifier, are passed on so that handlers outside the
            // component can still use them.
            if (key.keystroke.modifiers.any() || (name != "left" && name != "right")) {
              propagation.propagate();
              return;
            }
            const float step = name == "left" ? -kKeyStep : kKeyStep;
            // Reads the place when the key arrives, not the one seen at render, so that several
            // presses before a redraw add up.
            move_divider(split, id, split.read(owner).position + step, owner);
            propagation.stop_propagation();
          }));
}

}  // namespace ulvo_components::data_display::before_after
