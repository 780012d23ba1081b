#include "components/src/shell/frame.h"

#include "components/src/theme.h"
#include "libs/ulvo-base/log.h"
#include "libs/ulvo-gui/app.h"
#include "libs/ulvo-gui/canvas.h"
#include "libs/ulvo-gui/decorations.h"
#include "libs/ulvo-gui/div.h"
#include "libs/ulvo-gui/interaction.h"

namespace ulvo_components::shell::frame {

namespace {

using ulvo_gui::CursorStyle;
using ulvo_gui::ResizeEdge;
using ulvo_gui::div;
using ulvo_gui::px;
using ulvo_gui::rems;

constexpr std::string_view kLog = "ulvo_components::shell::frame";

CursorStyle edge_cursor(ResizeEdge edge) {
  switch (edge) {
    case ResizeEdge::Top:
    case ResizeEdge::Bottom: return CursorStyle::ResizeUpDown;
    case ResizeEdge::Left:
    case ResizeEdge::Right: return CursorStyle::ResizeLeftRight;
    case ResizeEdge::TopLeft:
    case ResizeEdge::BottomRight: return CursorStyle::ResizeUpLeftDownRight;
    case ResizeEdge::TopRight:
    case ResizeEdge::BottomLeft: return CursorStyle::ResizeUpRightDownLeft;
  }
  return CursorStyle::Arrow;
}

// One of the cursors `edge_cursor` gives.
bool band_cursor(CursorStyle style) {
  return style == CursorStyle::ResizeUpDown || style == CursorStyle::ResizeLeftRight ||
         style == CursorStyle::ResizeUpLeftDownRight || style == CursorStyle::ResizeUpRightDownLeft;
}

// The window's frame shadow, close and far, in the theme's mode; alpha replaces the role's own.
std::vector<ulvo_gui::BoxShadow> frame_shadows(const theme::Theme& theme) {
  auto shade = [&](float alpha) {
    auto color = theme.palette.shadow;
    color.a = alpha;
    return color;
  };
  if (theme.mode == theme::ThemeMode::Light)
    return {{shade(0.04f), {0, 2}, 4, 0}, {shade(0.14f), {0, 16}, 40, 0}};
  return {{shade(0.30f), {0, 4}, 8, 0}, {shade(0.55f), {0, 20}, 48, 0}};
}

}  // namespace

ulvo_gui::AnyElement ResizeBorder::render(ulvo_gui::Window& window, ulvo_gui::App& app) {
  auto decorations = ulvo_gui::window_decorations(window);
  if (decorations.kind == ulvo_gui::Decorations::Kind::Server)
    return div().size_full().children(std::move(children_));

  const auto& theme = app.global<theme::Theme>();
  float band = window.rem_size() * kBandRems;
  ulvo_gui::set_client_inset(window, band);
  ulvo_gui::Tiling tiling = decorations.tiling;

  // Over the band the cursor follows the edge under the pointer. It is asked for while painting,
  // after every element has asked for its own, so the band's cursor wins near the window's edge.
  auto cursors = ulvo_gui::canvas(
      [](ulvo_gui::Bounds bounds, ulvo_gui::Window& w, ulvo_gui::App&) { return w.insert_hitbox(bounds, false).id; },
      [band](ulvo_gui::Bounds, ulvo_gui::HitboxId& hitbox, ulvo_gui::Window& w, ulvo_gui::App&) {
        auto pointer = ulvo_gui::mouse_position(w);
        if (!pointer) return;
        if (auto edge = ulvo_gui::resize_edge_at(*pointer, w.viewport_size(), band))
          ulvo_gui::request_cursor(w, hitbox, edge_cursor(*edge));
      });

  // Without a compositor nothing blends a transparent margin with the desktop: it would show
  // black. The panel then fills the window with square corners and no shadow, and the band lies
  // over the panel's edges, where moves need a new frame whenever the band's cursor changes.
  const bool margin = decorations.composited;
  auto panel = div()
                   .size_full()
                   .overflow_hidden()
                   .cursor(CursorStyle::Arrow)
                   .on_mouse_move([margin, band](const ulvo_gui::MouseMoveEvent& event,
                                                 ulvo_gui::PointerDispatch& dispatch, ulvo_gui::Window& w,
                                                 ulvo_gui::App&) {
                     dispatch.stop_propagation();
                     if (margin) return;  // moves over the content need no new frame for the band's cursor
                     auto edge = ulvo_gui::resize_edge_at(event.position, w.viewport_size(), band);
                     if (edge ? ulvo_gui::cursor_style(w) != edge_cursor(*edge) : band_cursor(ulvo_gui::cursor_style(w)))
                       w.refresh();
                   });
  if (!bare_) panel = std::move(panel).bg(theme.palette.bg);
  if (!tiling.any()) {
    panel = std::move(panel).border(px(1)).border_color(theme.palette.border_strong);
    if (margin) {
      panel = std::move(panel).rounded(rems(0.5f * theme.radius_scale));
      if (!bare_) {
        for (const auto& shadow : frame_shadows(theme)) panel = std::move(panel).shadow(shadow);
      }
    }
  }
  panel = std::move(panel).children(std::move(children_));

  auto outer = div().id("resize-border").size_full();
  if (margin) {
    if (!tiling.top) outer = std::move(outer).pt(px(band));
    if (!tiling.left) outer = std::move(outer).pl(px(band));
    if (!tiling.right) outer = std::move(outer).pr(px(band));
    if (!tiling.bottom) outer = std::move(outer).pb(px(band));
  }
  return std::move(outer)
      .on_mouse_move([](const ulvo_gui::MouseMoveEvent&, ulvo_gui::PointerDispatch&, ulvo_gui::Window& w,
                        ulvo_gui::App&) { w.refresh(); })
      .on_mouse_down(ulvo_gui::MouseButton::Left,
                     [band](const ulvo_gui::MouseDownEvent& event, ulvo_gui::PointerDispatch&, ulvo_gui::Window& w,
                            ulvo_gui::App&) {
                       auto edge = ulvo_gui::resize_edge_at(event.position, w.viewport_size(), band);
                       if (!edge) return;
                       ulvo_base::log::info(kLog, "window: resize from {}", ulvo_gui::resize_edge_name(*edge));
                       ulvo_gui::start_window_resize(w, *edge);
                     })
      .child(std::move(cursors).absolute().top(px(0)).left(px(0)).size_full())
      .child(std::move(panel));
}

}  // namespace ulvo_components::shell::frame
