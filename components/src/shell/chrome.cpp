/*
 * Draws a window's title bar and its minimize, maximize and close buttons in one of three looks,
 * and connects them to the window. The style is first resolved against the theme, then a matching
 * builder makes the buttons, whose clicks all end in one function that logs and acts. The bar
 * places the buttons at its left or right end, around the slots and the title. Two pieces of keyed
 * window state outlast a single render: the bar's press, which separates dragging from clicking,
 * and the close route, which sends the system's close request to the owner's callback.
 */
#include "components/src/shell/chrome.h"

#include <array>

#include "components/src/primitives/icon.h"
#include "components/src/theme.h"
#include "libs/ulvo-base/log.h"
#include "libs/ulvo-gui/app.h"
#include "libs/ulvo-gui/decorations.h"
#include "libs/ulvo-gui/div.h"
#include "libs/ulvo-gui/interaction.h"
#include "libs/ulvo-gui/window.h"

namespace ulvo_components::shell::chrome {

namespace {

using primitives::icon::Icon;
using primitives::icon::IconName;
using ulvo_gui::div;
using ulvo_gui::px;
using ulvo_gui::rems;

constexpr std::string_view kLog = "ulvo_components::shell::chrome";

// Shared by the bar and the caption buttons, which take their own height from it; 38px at 16px per
// rem.
constexpr float kBarHeight = 2.375f;  // rem

// The bar's press, kept between frames: `dragging` while the left button that went down on the
// bar's empty area has not moved since; `on_empty_area` whether the last press was there.
struct BarPress {
  bool dragging = false;
  // Stays set after the release that ends the drag, because the click handler still has to ask
  // where the press was.
  bool on_empty_area = false;
};

// A window button's left press never arms the bar's drag.
ulvo_gui::Div window_button(ulvo_gui::Div button, WindowControlKind kind, const CloseFn& on_close) {
  // The prevented default is the signal to the bar: its own left-press handler takes a press
  // already marked this way as not being on the empty area. Without it, moving the pointer after
  // pressing a button would drag the window.
  return std::move(button)
      .on_mouse_down(ulvo_gui::MouseButton::Left,
                     [](const ulvo_gui::MouseDownEvent&, ulvo_gui::PointerDispatch& dispatch, ulvo_gui::Window&,
                        ulvo_gui::App&) { dispatch.prevent_default(); })
      .on_click([kind, on_close](const ulvo_gui::ClickEvent&, ulvo_gui::Window& window, ulvo_gui::App& app) {
        window_control_pressed(kind, on_close, window, app);
      });
}

ulvo_gui::AnyElement traffic_lights(const std::string& name, const CloseFn& on_close, ulvo_gui::Window& window,
                                    const theme::Theme& theme) {
  const auto& palette = theme.palette;
  // The group name includes the controls' name, so `window-controls` gives
  // `traffic-window-controls`, and the hover below follows that group.
  std::string group = fmt::format("traffic-{}", name);
  struct Light {
    WindowControlKind kind;
    const char* glyph;
    ulvo_gui::Hsla color;
  };
  // The array's order is the order on screen, from left to right: close, minimize, maximize. The
  // other two looks put close last.
  const std::array<Light, 3> lights{Light{WindowControlKind::Close, "×", palette.danger},
                                    Light{WindowControlKind::Minimize, "−", palette.warning},
                                    Light{WindowControlKind::Maximize, "+", palette.success}};
  // The glyphs show only while the pointer is over the group of lights.
  auto glyph_color = ulvo_gui::fade(palette.shadow, 0.6f);
  auto row = div().id(ulvo_gui::ElementId(name)).group(group).flex().items_center().gap(rems(0.5f));
  for (const Light& light : lights) {
    // The glyph is laid out from the start but fully transparent. Hovering changes its colour and
    // not its size, so the lights don't shift.
    auto glyph = div()
                     .text_size(rems(11.0f / 16.0f * theme.text_scale))
                     .line_height(rems(0.75f))
                     .font_weight(700)
                     .text_color(ulvo_gui::Hsla{0, 0, 0, 0})
                     .group_hover(group, [glyph_color](ulvo_gui::StyleRefinement s) {
                       return std::move(s).text_color(glyph_color);
                     })
                     .child(light.glyph);
    // In an inactive window all three lights take the same neutral colour, while their ids and
    // clicks stay as they are.
    auto button = div()
                      .id(ulvo_gui::ElementId(window_control_name(light.kind)))
                      .size(rems(0.75f))
                      .rounded_full()
                      .flex()
                      .items_center()
                      .justify_center()
                      .bg(window.active() ? light.color : palette.border_strong)
                      .border(px(1))
                      .border_color(ulvo_gui::fade(palette.shadow, 0.12f))
                      .child(std::move(glyph));
    row = std::move(row).child(window_button(std::move(button), light.kind, on_close));
  }
  return row;
}

ulvo_gui::WindowControlArea control_area(WindowControlKind kind) {
  switch (kind) {
    case WindowControlKind::Minimize: return ulvo_gui::WindowControlArea::Minimize;
    case WindowControlKind::Maximize: return ulvo_gui::WindowControlArea::Maximize;
    case WindowControlKind::Close: return ulvo_gui::WindowControlArea::Close;
  }
  // Reached if the value is none of the enumerators, which a cast could produce; the function then
  // still returns an area.
  return ulvo_gui::WindowControlArea::Close;
}

ulvo_gui::AnyElement caption_buttons(const std::string& name, const CloseFn& on_close, ulvo_gui::Window& window,
                                     const theme::Theme& theme) {
  const auto& palette = theme.palette;
  struct Caption {
    WindowControlKind kind;
    IconName icon;
  };
  // The middle icon is chosen at every render, so it follows the window between its maximized and
  // normal state.
  const std::array<Caption, 3> captions{
      Caption{WindowControlKind::Minimize, IconName::Minus},
      Caption{WindowControlKind::Maximize, ulvo_gui::window_maximized(window) ? IconName::Copy : IconName::Square},
      Caption{WindowControlKind::Close, IconName::X}};
  // As tall as the bar less its bottom border.
  float height = window.rem_size() * kBarHeight - 1;
  auto row = div().id(ulvo_gui::ElementId(name)).flex().flex_none();
  for (const Caption& caption : captions) {
    // Close gets the danger colour on hover with an icon colour to match; the other two use the
    // plain hover pair.
    bool close = caption.kind == WindowControlKind::Close;
    std::string group = fmt::format("caption-{}", window_control_name(caption.kind));
    auto hover = close ? palette.danger : palette.hover;
    auto area = control_area(caption.kind);
    // The height is in pixels because the bar's 1px border is taken off the rem height: 16 × 2.375
    // - 1 = 37px. The bounds are known once layout is done, so the button reports its control area
    // to the window from the prepaint step.
    auto button = div()
                      .id(ulvo_gui::ElementId(group))
                      .group(group)
                      .w(rems(2.875f))
                      .h(px(height))
                      .flex()
                      .items_center()
                      .justify_center()
                      .on_prepaint([area](ulvo_gui::Bounds bounds, ulvo_gui::Window& w, ulvo_gui::App&) {
                        ulvo_gui::set_window_control_area(w, bounds, area);
                      })
                      .hover([hover](ulvo_gui::StyleRefinement s) { return std::move(s).bg(hover); })
                      .child(Icon(caption.icon)
                                 .color(palette.fg_muted)
                                 .group_hover(group, close ? palette.on_accent : palette.fg));
    row = std::move(row).child(window_button(std::move(button), caption.kind, on_close));
  }
  return row;
}

ulvo_gui::AnyElement circular_buttons(const std::string& name, const CloseFn& on_close, ulvo_gui::Window& window,
                                      const theme::Theme& theme) {
  const auto& palette = theme.palette;
  // What the window system offers, asked at every render; Close is always there.
  auto offered = ulvo_gui::window_capabilities(window);
  struct Circle {
    WindowControlKind kind;
    IconName icon;
    bool shown;
  };
  const std::array<Circle, 3> circles{Circle{WindowControlKind::Minimize, IconName::Minus, offered.can_minimize},
                                      Circle{WindowControlKind::Maximize, IconName::Square, offered.can_maximize},
                                      Circle{WindowControlKind::Close, IconName::X, true}};
  static constexpr std::array<float, 3> sides{1.25f, 1.5f, 1.75f};
  // Densities past the table take the largest side. At 16px per rem, 0 gives 20px, 1 gives 24px,
  // and 2 or more gives 28px.
  float side = sides[std::min<std::size_t>(theme.density, sides.size() - 1)];
  auto active = palette.active;
  auto row = div().id(ulvo_gui::ElementId(name)).flex().items_center().gap(rems(0.5f));
  for (const Circle& circle : circles) {
    // Skipped before anything is built, so a control that the window system lacks leaves no empty
    // gap in the row.
    if (!circle.shown) continue;
    auto button = div()
                      .id(ulvo_gui::ElementId(window_control_name(circle.kind)))
                      .size(rems(side))
                      .rounded_full()
                      .flex()
                      .items_center()
                      .justify_center()
                      .bg(palette.hover)
                      .hover([active](ulvo_gui::StyleRefinement s) { return std::move(s).bg(active); })
                      .child(Icon(circle.icon).color(palette.fg));
    row = std::move(row).child(window_button(std::move(button), circle.kind, on_close));
  }
  return row;
}

}  // namespace

// Resolves `Theme` to the theme's byte and any other style to its own numeric value, then maps
// both by one rule: 0 is traffic lights, 1 is caption, the rest circular. Explicit styles depend
// on their enumerator values here, so renumbering them would change the look. The result is one of
// the three concrete styles, and resolving it again gives the same style.
WindowControlsStyle effective_controls_style(WindowControlsStyle style, std::uint8_t theme_style) {
  auto byte = style == WindowControlsStyle::Theme ? theme_style : static_cast<std::uint8_t>(style);
  if (byte == 0) return WindowControlsStyle::TrafficLights;
  if (byte == 1) return WindowControlsStyle::Caption;
  return WindowControlsStyle::Circular;
}

// The names serve as element ids and as log text, so changing one changes both. They are string
// literals, so the returned view stays valid.
std::string_view window_control_name(WindowControlKind kind) {
  switch (kind) {
    case WindowControlKind::Minimize: return "Minimize";
    case WindowControlKind::Maximize: return "Maximize";
    case WindowControlKind::Close: return "Close";
  }
  return "Close";
}

ulvo_gui::AnyElement title_bar_slot(std::vector<ulvo_gui::AnyElement> children) {
  // An empty element tests false, which lets the bar leave the slot out; an empty box would still
  // cost a gap.
  if (children.empty()) return {};
  return div().flex().items_center().gap(rems(0.5f)).children(std::move(children));
}

void window_control_pressed(WindowControlKind kind, const CloseFn& on_close, ulvo_gui::Window& window,
                            ulvo_gui::App& app) {
  ulvo_base::log::info(kLog, "window controls: {}", window_control_name(kind));
  switch (kind) {
    case WindowControlKind::Minimize: ulvo_gui::minimize_window(window); return;
    case WindowControlKind::Maximize: ulvo_gui::toggle_maximize_window(window); return;
    case WindowControlKind::Close:
      // A callback takes the place of closing: the window is not closed here, and the decision is
      // the owner's.
      if (on_close) (*on_close)(window, app);
      else window.close();
      return;
  }
}

// Called on each render of a bar with theme controls. The callback in the keyed state is replaced
// every time, while the system hook is registered once, so a close request runs the callback of
// the latest render and hooks don't pile up. The bar must have an id, since it is dereferenced as
// the key.
void refresh_close_route(const TitleBar& bar, ulvo_gui::Window& window, ulvo_gui::App& app) {
  auto route = window.use_keyed_state<CloseRoute>(*bar.id(), CloseRoute{});
  route.update(app, [&](CloseRoute& r, ulvo_gui::Context<CloseRoute>&) {
    // Must be read before `hooked` is set below, or the hook would never be registered.
    bool first = !r.hooked;
    r.on_close = bar.close_callback();
    r.hooked = true;
    if (!first) return;
    // The hook holds the route weakly: once the bar is gone, the close proceeds.
    auto weak = route.downgrade();
    // The route stores this hook, so a strong handle inside it would make a cycle that keeps the
    // route alive. Returning true lets the close go on; false holds it back.
    r.hook = ulvo_gui::on_should_close(window, [weak](ulvo_gui::Window& w, ulvo_gui::App& a) {
      auto live = weak.upgrade();
      if (!live) return true;
      // A copy, so the callback stays alive while it runs even if the route's own is replaced
      // meanwhile.
      CloseFn on_close = live.read(a).on_close;
      if (!on_close) return true;
      ulvo_base::log::info(kLog, "title bar: system close routed to on_close");
      (*on_close)(w, a);
      return false;
    });
  });
}

// Resolves the style itself, so the controls also work outside a title bar. From the bar they get
// a concrete style, which resolves to itself.
ulvo_gui::AnyElement WindowControls::render(ulvo_gui::Window& window, ulvo_gui::App& app) {
  const auto& theme = app.global<theme::Theme>();
  switch (effective_controls_style(style_, theme.window_controls)) {
    case WindowControlsStyle::TrafficLights: return traffic_lights(name_, on_close_, window, theme);
    case WindowControlsStyle::Caption: return caption_buttons(name_, on_close_, window, theme);
    default: return circular_buttons(name_, on_close_, window, theme);
  }
}

ulvo_gui::AnyElement TitleBar::render(ulvo_gui::Window& window, ulvo_gui::App& app) {
  const auto& theme = app.global<theme::Theme>();
  // The check is on the requested style, before it is resolved: a bar given an explicit style
  // leaves the system's close alone, even when the theme would pick the same look.
  if (controls_ == WindowControlsStyle::Theme) refresh_close_route(*this, window, app);
  auto style = effective_controls_style(controls_, theme.window_controls);
  bool captions = style == WindowControlsStyle::Caption;
  bool lights_lead = style == WindowControlsStyle::TrafficLights;
  // The controls are moved into exactly one side: leading for traffic lights, trailing for the
  // other two. The two conditions below are opposites and must remain so.
  WindowControls controls("window-controls", on_close_, style);

  auto leading = div().flex().items_center().gap(rems(0.5f));
  if (!captions) leading = std::move(leading).pl(rems(0.75f));
  if (lights_lead) leading = std::move(leading).child(std::move(controls));
  if (auto slot = title_bar_slot(std::move(leading_))) leading = std::move(leading).child(std::move(slot));

  auto trailing = div().flex().items_center().gap(rems(0.5f));
  if (!captions) trailing = std::move(trailing).pr(rems(0.5f));
  if (auto slot = title_bar_slot(std::move(trailing_))) trailing = std::move(trailing).child(std::move(slot));
  // The wrapper doesn't shrink, so in a tight bar the buttons keep their width.
  if (!lights_lead) trailing = std::move(trailing).child(div().flex().flex_none().child(std::move(controls)));

  // Lights and circles keep the title in the middle; caption buttons meet the right edge.
  auto a = div().flex().child(std::move(leading));
  auto b = div().flex().justify_end().child(std::move(trailing));
  if (captions) {
    a = std::move(a).flex_none();
    b = std::move(b).flex_none();
  } else {
    // Equal shares for both sides put the title in the middle even if their contents differ in
    // width. With captions the sides take their own width and the title gets what remains.
    a = std::move(a).flex_1();
    b = std::move(b).flex_1();
  }
  // Without a title an empty stretching box stands in, which keeps the trailing side at the right
  // end.
  auto title = title_ ? div()
                            .text_size(rems(0.75f * theme.text_scale))
                            .font_weight(500)
                            .text_color(theme.palette.fg_muted)
                            .min_w(px(0))
                            .child(ulvo_gui::text(*title_))
                      : div().flex_1();
  if (title_ && captions) title = std::move(title).flex_1();

  // Keyed by the bar: two bars of one window never share a press.
  auto press = window.use_keyed_state<BarPress>(ulvo_gui::ElementId(id_, "drag"), BarPress{});

  auto root = div()
                  .id(id_)
                  .relative()
                  .flex()
                  .flex_row()
                  .flex_none()
                  .items_center()
                  .gap(rems(0.5f))
                  .h(rems(kBarHeight))
                  .bg(theme.palette.bg)
                  .border_b(px(1))
                  .border_color(theme.palette.border);
  // The caption look pads the left side alone, so that the buttons can reach the right edge. The
  // other looks pad inside their two side boxes.
  if (captions) root = std::move(root).pl(rems(0.75f));
  return std::move(root)
      .on_prepaint([press](ulvo_gui::Bounds bounds, ulvo_gui::Window& w, ulvo_gui::App& a) {
        ulvo_gui::set_window_control_area(w, bounds, ulvo_gui::WindowControlArea::Drag);
        // Every left press and release, on the bar or anywhere else, ends the drag first: in the
        // capture phase, before an element under the pointer can stop the event.
        ulvo_gui::add_pointer_listener(w, [press, &a](const ulvo_gui::PointerEvent& event,
                                                     ulvo_gui::PointerDispatch& dispatch) {
          if (dispatch.phase() != ulvo_gui::DispatchPhase::Capture) return;
          auto* down = std::get_if<ulvo_gui::MouseDownEvent>(&event);
          auto* up = std::get_if<ulvo_gui::MouseUpEvent>(&event);
          if (!(down && down->button == ulvo_gui::MouseButton::Left) && !(up && up->button == ulvo_gui::MouseButton::Left))
            return;
          // Clears `dragging` alone, since `on_empty_area` is still needed by the click that
          // follows a release. On a press this runs first, and the bar's own handler may then arm
          // the drag again.
          press.update(a, [](BarPress& p, ulvo_gui::Context<BarPress>&) { p.dragging = false; });
        });
      })
      // The bar moves the window itself; its press is marked handled, so the framework's own
      // handling of the drag area does not arm a second move.
      .on_mouse_down(ulvo_gui::MouseButton::Left,
                     [press](const ulvo_gui::MouseDownEvent&, ulvo_gui::PointerDispatch& dispatch, ulvo_gui::Window&,
                             ulvo_gui::App& a) {
                       // A press that a window button, or another child, has already marked as
                       // prevented doesn't count as the bar's. It sets both flags to false, which
                       // also wipes the result of an earlier press.
                       bool empty_area = !dispatch.default_prevented();
                       press.update(a, [empty_area](BarPress& p, ulvo_gui::Context<BarPress>&) {
                         p.dragging = empty_area;
                         p.on_empty_area = empty_area;
                       });
                       if (empty_area) dispatch.prevent_default();
                     })
      .on_mouse_move([press](const ulvo_gui::MouseMoveEvent&, ulvo_gui::PointerDispatch&, ulvo_gui::Window& w,
                             ulvo_gui::App& a) {
        if (!press.read(a).dragging) return;
        // Cleared before the move begins, so one press starts at most one window move; later mouse
        // moves return at the check above.
        press.update(a, [](BarPress& p, ulvo_gui::Context<BarPress>&) { p.dragging = false; });
        ulvo_gui::start_window_move(w);
      })
      // A double click on a window button is that button's, not the bar's.
      .on_click([press](const ulvo_gui::ClickEvent& click, ulvo_gui::Window& w, ulvo_gui::App& a) {
        // The count must be exactly 2, so a third quick click doesn't toggle the window back. The
        // flag describes the latest press, which is the second one of the pair.
        if (click.click_count() == 2 && press.read(a).on_empty_area) ulvo_gui::toggle_maximize_window(w);
      })
      .child(std::move(a))
      .child(std::move(title))
      .child(std::move(b));
}

}  // namespace ulvo_components::shell::chrome
