/*
 * Works out how wide the side panels may be, slides them open and shut, and turns drags of their
 * inner edge into new widths. The width functions keep no state; a panel's slide is carried from
 * frame to frame in its `Slot`, which `SidePanel::render` advances through `update_slot` before it
 * draws. While the slide runs the render asks for another frame, and once it rests the edge handle
 * is added. A drag begun there comes back to the listener on the panel's wrapper, which stores the
 * new width and refreshes the window.
 */
#include "libs/ulvo-ui/shell/panel.h"

#include <algorithm>

#include "components/src/motion/timing.h"
#include "components/src/theme.h"
#include "libs/ulvo-gui/app.h"
#include "libs/ulvo-gui/deferred.h"
#include "libs/ulvo-gui/div.h"
#include "libs/ulvo-gui/window.h"
#include "libs/ulvo-ui/settings/panels.h"

namespace ulvo_ui::shell::panel {

namespace {

using ulvo_gui::div;
using ulvo_gui::px;
using ulvo_gui::rems;

float min_width(PanelSide side) { return side == PanelSide::Left ? kLeftMinWidth : kRightMinWidth; }

// Seconds as the slide computes them, never zero (a 0 ms duration would divide by it).
float slide_seconds(ulvo_gui::Duration duration) {
  float seconds = std::chrono::duration<float>(duration).count();
  return std::max(seconds, 1.0f / 8388608.0f);  // 2^-23 s
}

// The eased progress of the slide under way at `now`.
float eased_progress(const Slot& slot, ulvo_gui::Instant now, ulvo_gui::Duration duration) {
  // A `now` before the start counts as no time passed, and the cap on the next line holds the
  // progress at 1 after the end.
  float elapsed = std::chrono::duration<float>(std::max(now - slot.start, ulvo_gui::Duration::zero())).count();
  return ulvo_components::motion::ease_in_out_cubic(std::min(elapsed / slide_seconds(duration), 1.0f));
}

}  // namespace

float clamp_panel_width(PanelSide side, float width, float viewport_width) {
  float least = min_width(side);
  // The upper bound is raised to the minimum because std::clamp needs its bounds in order. A left
  // panel in a 1000 px window may be 160 to 450 px wide; at 300 px the share is only 135, so it
  // gets 160.
  return std::clamp(width, least, std::max(viewport_width * kMaxWidthFraction, least));
}

float panel_width(PanelSide side, std::optional<float> stored, float viewport_width) {
  float fallback = side == PanelSide::Left ? kLeftDefaultWidth : kRightDefaultWidth;
  return clamp_panel_width(side, stored.value_or(fallback), viewport_width);
}

PanelFit fit_panels(float viewport_width, float left, float right, bool has_left, bool has_right) {
  // Negative in a window narrower than the reserve; `alone` then finds no width that reaches the
  // minimum, and the panel stays hidden.
  float avail = viewport_width - kPageReserve;
  auto alone = [avail](float width, float least) -> std::optional<float> {
    float fitted = std::min(width, avail);
    if (fitted >= least) return fitted;
    return std::nullopt;
  };
  if (has_left && has_right) {
    // The right panel shrinks first, down to its minimum, and the left one takes what remains. At
    // 900 px, 540 are available: panels of 300 and 320 become 260 and 280.
    float r = std::min(right, std::max(avail - left, kRightMinWidth));
    float l = std::min(left, std::max(avail - r, kLeftMinWidth));
    // Two panels at or above their minimums fail this when less than 440 px are available, that is
    // in a window under 800 px. The right one is then dropped and the left one fitted by itself.
    if (l + r <= avail) return {l, r};
    return {alone(left, kLeftMinWidth), std::nullopt};
  }
  if (has_left) return {alone(left, kLeftMinWidth), std::nullopt};
  if (has_right) return {std::nullopt, alone(right, kRightMinWidth)};
  return {};
}

Slot new_slot(bool has, ulvo_gui::Instant now) {
  // Equal ends mean no slide, so a panel that has content on its first frame is simply there.
  float openness = has ? 1.0f : 0.0f;
  return Slot{now, openness, openness, {}};
}

SlotFrame update_slot(Slot& slot, bool has, ulvo_gui::Instant now, ulvo_gui::Duration duration,
                      const ulvo_gui::AnyView& content) {
  float target = has ? 1.0f : 0.0f;
  // Only a change of target restarts the slide. The progress is read before `start` and `to` are
  // overwritten, as it depends on `start`. A panel that loses its content at openness 0.25 while
  // opening goes from 0.25 to 0 over a full duration.
  if (target != slot.to) {
    // A reversed slide starts from the openness reached, not from either end.
    slot.from += (slot.to - slot.from) * eased_progress(slot, now, duration);
    slot.start = now;
    slot.to = target;
  }
  if (has) slot.shown = content;
  float eased = eased_progress(slot, now, duration);
  bool within = now - slot.start < duration;
  // The old content is let go once the panel is shut, or at once if there is no distance to slide.
  // The empty view tells `render` to draw nothing.
  if (!has && (slot.from == slot.to || !within)) slot.shown = {};
  return SlotFrame{slot.from + (slot.to - slot.from) * eased, slot.from != slot.to && within, slot.shown};
}

float dragged_width(const PanelDrag& drag, float x, float viewport_width) {
  // Written through the shared pointer although the drag is const, so later moves measure from the
  // same point. With the press at 220 and the pointer at 250, a left panel grows by 30 px and a
  // right one shrinks by 30, before clamping.
  if (!*drag.start_x) *drag.start_x = x;
  float travel = x - **drag.start_x;
  float width = drag.side == PanelSide::Left ? drag.width + travel : drag.width - travel;
  return clamp_panel_width(drag.side, width, viewport_width);
}

ulvo_gui::AnyElement SidePanel::render(ulvo_gui::Window& window, ulvo_gui::App& app) {
  bool has = static_cast<bool>(content_);
  auto duration = ulvo_components::motion::motion_duration(kSlideDuration, app);
  ulvo_gui::Instant now = app.now();
  // The new slot counts only when none is kept under this id yet.
  auto slot = window.use_keyed_state<Slot>(panel_id_, new_slot(has, now));
  SlotFrame frame = slot.update(app, [&](Slot& s, ulvo_gui::Context<Slot>&) {
    return update_slot(s, has, now, duration, content_);
  });
  // Tested on the slot's view, not on `content_`, so that a panel sliding shut is still drawn.
  if (!frame.view) return div();
  if (frame.running) window.request_animation_frame();

  const auto& palette = app.global<ulvo_components::theme::Theme>().palette;
  bool left = side_ == PanelSide::Left;
  float visible = frame.openness * width_;
  // The body keeps its full width while the wrapper narrows around it, so the slide does not
  // squeeze the content. At openness 0.25 a 220 px panel shows 55 px, and the left one has a
  // margin of -165.
  auto body = div().w(px(width_)).h_full().flex_none().border_color(palette.border);
  // The left panel slides out from under its own inner edge; the right one is clipped from
  // its outer side by the wrapper.
  body = left ? std::move(body).border_r(px(1)).ml(px(visible - width_)) : std::move(body).border_l(px(1));
  body = std::move(body).child(frame.view.render(window, app));

  auto wrapper = div()
                     .id(panel_id_)
                     .relative()
                     .flex_none()
                     .h_full()
                     .w(px(visible))
                     .overflow_hidden()
                     .bg(palette.bg)
                     .child(std::move(body));
  // No resize mid-slide: the edge shows only once the panel stands still.
  if (!frame.running) wrapper = std::move(wrapper).child(edge_handle(window, app));
  PanelSide side = side_;
  return std::move(wrapper).on_drag_move<PanelDrag>(
      [side](const PanelDrag& drag, const ulvo_gui::MouseMoveEvent& move, ulvo_gui::Window& window,
             ulvo_gui::App& app) {
        // Both panels listen for the same drag type; each leaves the other side's drag alone.
        if (drag.side != side) return;
        float width = dragged_width(drag, move.position.x, window.viewport_size().width);
        settings::panels::set_panel_width(side == PanelSide::Left, width, app);
        window.refresh();
      });
}

ulvo_gui::AnyElement SidePanel::edge_handle(ulvo_gui::Window& window, ulvo_gui::App& app) const {
  const auto& palette = app.global<ulvo_components::theme::Theme>().palette;
  ulvo_gui::ElementId id(panel_id_, "edge");
  // The press and the drag it turns into share this cell; it lives while the edge is drawn.
  auto start_x = window.element_state<std::shared_ptr<std::optional<float>>>(
      window.global_id(id), [] { return std::make_shared<std::optional<float>>(); });
  ulvo_gui::Hsla focus = palette.focus;
  // The line takes up its pixel even while transparent, so hovering changes only its colour and
  // moves nothing.
  auto line = div().w(px(1)).h_full().bg(ulvo_gui::Hsla{0, 0, 0, 0}).group_hover(
      "resize", [focus](ulvo_gui::StyleRefinement s) { return std::move(s).bg(focus); });
  auto inside = div().w(rems(kEdgeHandleRems)).h_full().flex().items_center().justify_center().child(std::move(line));
  auto over_page = div().w(rems(kEdgeOverhangRems)).h_full();
  const bool left = side_ == PanelSide::Left;
  auto handle = div()
                    .id(id)
                    .group("resize")
                    .absolute()
                    .top(px(0))
                    .bottom(px(0))
                    .h_full()
                    .flex()
                    .flex_row()
                    .cursor(ulvo_gui::CursorStyle::ResizeLeftRight);
  // The handle is pushed out past the panel's inner edge by the overhang, and the order of the two
  // parts is mirrored so that `inside` lies over the panel and `over_page` over the page on either
  // side.
  handle = left ? std::move(handle).right(rems(-kEdgeOverhangRems)).child(std::move(inside)).child(std::move(over_page))
                : std::move(handle).left(rems(-kEdgeOverhangRems)).child(std::move(over_page)).child(std::move(inside));
  // Drawn after everything and taking the press for itself, so that neither the panel's clip
  // nor what the panel and the page lay under its band (a list's scroll bar, diff lines) gets it.
  return ulvo_gui::deferred(std::move(handle)
      .on_mouse_down(ulvo_gui::MouseButton::Left,
                     [start_x](const ulvo_gui::MouseDownEvent& down, ulvo_gui::PointerDispatch& dispatch,
                               ulvo_gui::Window&, ulvo_gui::App&) {
                       *start_x = down.position.x;
                       dispatch.prevent_default();
                       dispatch.stop_propagation();
                     })
      .on_drag<PanelDrag>(PanelDrag{start_x, width_, side_}, nullptr));
}

}  // namespace ulvo_ui::shell::panel
