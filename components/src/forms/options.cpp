/*
 * Builds the popup list that drop-down controls open, and the keyboard stepping that goes with it.
 * `options_list` is the main path: it fills a `popup_surface` panel with one `option_row` per
 * option, appends a scroll marker when asked, and passes the panel with an estimated height to
 * `options_popup`, which picks the side and animates it in. No state is kept here: highlight,
 * selection, anchor and scroll handle arrive with the request, and picks and dismissals leave
 * through callbacks. The two stepping functions share scans that skip disabled options and
 * identify an option by its index.
 */
#include "components/src/forms/options.h"

#include <algorithm>
#include <chrono>

#include "components/src/data_display/avatar.h"
#include "components/src/motion/timing.h"
#include "components/src/primitives/layer.h"
#include "components/src/theme.h"
#include "libs/ulvo-gui/anchored.h"
#include "libs/ulvo-gui/animation.h"
#include "libs/ulvo-gui/interaction.h"
#include "libs/ulvo-gui/window.h"

namespace ulvo_components::forms::options {

using primitives::icon::Icon;
using ulvo_gui::AnyElement;
using ulvo_gui::App;
using ulvo_gui::Bounds;
using ulvo_gui::Div;
using ulvo_gui::div;
using ulvo_gui::ElementId;
using ulvo_gui::px;
using ulvo_gui::rems;
using ulvo_gui::Window;

namespace {

// The palette's shadow colour at a shadow's own alpha, straight below the box.
ulvo_gui::BoxShadow shadow(ulvo_gui::Hsla color, float offset, float blur, float alpha) {
  color.a = alpha;
  return ulvo_gui::BoxShadow{color, {0, offset}, blur, 0};
}

// From `start`, the first option `step` after it (wrapping) that is available; none after a
// whole round without one.
std::optional<std::size_t> next_available(std::span<const SelectOption> options, std::size_t start, int step) {
  std::size_t n = options.size();
  // The modulo needs a non-empty list, which both callers check first. It also brings a stale
  // `start` past the end back into range.
  std::size_t at = start % n;
  for (std::size_t i = 0; i < n; ++i) {
    // Adding n before subtracting keeps the unsigned index from wrapping below zero: with 3
    // options, stepping back from 0 gives (0 + 3 - 1) % 3 = 2. The n-th step lands on `start`
    // itself, so a sole available option is found again.
    at = step > 0 ? (at + 1) % n : (at + n - 1) % n;
    if (!options[at].disabled) return at;
  }
  return std::nullopt;
}

std::size_t first_available_or(std::span<const SelectOption> options, bool from_end, std::size_t none) {
  std::size_t n = options.size();
  for (std::size_t i = 0; i < n; ++i) {
    // Scanning from the end maps i = 0 to the last index. An empty list never enters the loop and
    // yields `none`, as does a list with every option disabled.
    std::size_t at = from_end ? n - 1 - i : i;
    if (!options[at].disabled) return at;
  }
  return none;
}

}  // namespace

float row_height_rems(std::uint8_t size_class) {
  switch (size_class) {
    case 0: return 1.5f;
    case 2: return 2.0f;
    // Size class 1 and any value outside 0 to 2 share this height, 28 pixels at a 16-pixel rem.
    default: return 1.75f;
  }
}

Div popup_surface(ElementId id, const App& app) {
  const theme::Theme& theme = app.global<theme::Theme>();
  // Every mode other than Light gets the heavier shadows.
  bool dark = theme.mode != theme::ThemeMode::Light;
  ulvo_gui::Hsla shade = theme.palette.shadow;
  ulvo_gui::BoxShadow near = dark ? shadow(shade, 2, 4, 0.3f) : shadow(shade, 1, 2, 0.04f);
  ulvo_gui::BoxShadow far = dark ? shadow(shade, 8, 24, 0.45f) : shadow(shade, 6, 16, 0.08f);
  return div()
      .id(id)
      .rounded(px(8 * theme.radius_scale))
      .bg(theme.palette.overlay)
      .border(px(1))
      .border_color(theme.palette.border)
      .shadow(near)
      .shadow(far)
      .text_size(rems(12 * theme.text_scale / 16));
}

float estimate_popup_height(std::size_t rows, const Window& window, const App& app) {
  float rem = window.rem_size();
  float row = rem * row_height_rems(app.global<theme::Theme>().density);
  // With a 16-pixel rem and density 1, 5 rows give 6 * 28 = 168 pixels; the cap of 280 is reached
  // at 9 rows.
  return std::min(row * static_cast<float>(rows + 1), 17.5f * rem);
}

AnyElement options_popup(ElementId id, Bounds anchor, float estimated_height, AnyElement panel, Window& window,
                         App& app) {
  float below_room = window.viewport_size().height - anchor.bottom();
  float above_room = anchor.top();
  // Both conditions are needed: a popup too tall for either side goes to the roomier one, and a
  // tie stays below. With an estimate of 168, 100 pixels below and 470 above, it opens above; with
  // 60 above it stays below and overflows the estimate there.
  bool above = estimated_height > below_room && above_room > below_room;
  ulvo_gui::Animation entrance{motion::motion_duration(std::chrono::milliseconds(120), app), false,
                               motion::ease_out_cubic};
  // A shared slot: the animation builds its child again on every frame it runs.
  auto content = std::make_shared<AnyElement>(std::move(panel));
  auto entering = ulvo_gui::with_animation("popup-in", std::move(entrance), [content, above](float p) {
    // Padding rather than margin: the anchored box measures its child's border box.
    float gap = (2 - p) * 4;
    auto box = div().opacity(p);
    // The padding sits on the side facing the control, so the gap shrinks towards it while the
    // pinned corner stays put.
    box = above ? std::move(box).pb(px(gap)) : std::move(box).pt(px(gap));
    return std::move(box).child(std::move(*content));
  });
  // The corner named here is the popup's own and the position is where it is pinned: above, its
  // bottom left meets the control's top left; below, its top left meets the control's bottom left.
  // An upward popup therefore grows away from the control even when the height estimate was off.
  auto placed = ulvo_gui::anchored()
                    .corner(above ? ulvo_gui::Corner::BottomLeft : ulvo_gui::Corner::TopLeft)
                    .position(above ? anchor.origin : ulvo_gui::Point{anchor.left(), anchor.bottom()})
                    .child(std::move(entering));
  return AnyElement(primitives::layer::raise_layer(id, std::move(placed)).priority(1));
}

Div option_row(ElementId id, const SelectOption& option, AnyElement extra, bool highlighted, RowSelection selection,
               App& app) {
  const theme::Theme& theme = app.global<theme::Theme>();
  const auto& palette = theme.palette;
  ulvo_gui::Hsla ink = option.disabled ? palette.fg_disabled : palette.fg;
  auto row = div()
                 .id(id)
                 .flex()
                 .flex_row()
                 .items_center()
                 .gap(rems(0.5f))
                 .padding_x(rems(0.5f))
                 .padding_y(rems(0.25f))
                 .rounded(px(6 * theme.radius_scale))
                 .text_color(ink);
  // The keyboard cursor can rest on a disabled row when no option is available, so such a row is
  // left without a highlight.
  if (highlighted && !option.disabled) row = std::move(row).bg(palette.hover);
  if (!option.disabled) {
    // Copied out of the theme because the hover closure runs after this function has returned.
    ulvo_gui::Hsla hover = palette.hover;
    row = std::move(row).cursor_pointer().hover([hover](ulvo_gui::StyleRefinement s) { return std::move(s).bg(hover); });
  }
  // An unselected row still gets the empty column, which keeps its label in line with the checked
  // rows.
  if (selection != RowSelection::NoColumn) {
    auto column = div().flex_none().size(rems(14 * theme.text_scale / 16)).flex().items_center().justify_center();
    if (selection == RowSelection::Selected) column = std::move(column).child(Icon(IconName::Check).color(ink));
    row = std::move(row).child(std::move(column));
  }
  // The indent follows the check column, so check marks stay in one line at every nesting depth.
  if (option.indent > 0) row = std::move(row).child(div().flex_none().w(rems(static_cast<float>(option.indent))));
  if (option.icon) row = std::move(row).child(Icon(*option.icon).color(palette.fg_muted));
  if (option.avatar) row = std::move(row).child(data_display::avatar::Avatar(ElementId(id, "avatar"), *option.avatar));
  if (extra) row = std::move(row).child(std::move(extra));
  // The zero minimum width lets the label shrink below its content width, leaving the detail text
  // its room in a narrow panel.
  row = std::move(row).child(div().flex_1().min_w(px(0)).child(option.label));
  if (option.detail) row = std::move(row).child(div().text_color(palette.fg_subtle).child(*option.detail));
  return row;
}

AnyElement options_list(OptionsList list, Window& window, App& app) {
  // An anchor of zero width means the control has not been measured yet; the panel then takes 16
  // rem as its minimum instead of collapsing.
  auto panel = popup_surface(list.id, app)
                   .min_w(list.anchor.size.width > 0 ? px(list.anchor.size.width) : rems(16))
                   .max_w(px(window.viewport_size().width - 48))
                   .max_h(rems(17.5f))
                   .overflow_y_scroll()
                   .p(rems(0.25f))
                   .flex()
                   .flex_col()
                   // What lies under the popup is not hit: a press on an unavailable row or on the
                   // padding must not reach the page beneath (nor move focus to it).
                   .occlude();
  if (list.scroll) panel = std::move(panel).track_scroll(*list.scroll);
  if (list.on_dismiss) {
    panel = std::move(panel).on_any_mouse_down_out(
        [dismiss = list.on_dismiss](const ulvo_gui::MouseDownEvent&, ulvo_gui::PointerDispatch&, Window& w, App& cx) {
          (*dismiss)(w, cx);
        });
  }
  for (std::size_t i = 0; i < list.options.size(); ++i) {
    const SelectOption& option = list.options[i];
    RowSelection selection = RowSelection::NoColumn;
    if (list.selected) {
      // Matching goes by value, so two options with the same value are both checked.
      bool chosen = std::find(list.selected->begin(), list.selected->end(), option.value) != list.selected->end();
      selection = chosen ? RowSelection::Selected : RowSelection::Unselected;
    }
    // The row's id comes from its index rather than its value, so duplicate values still give
    // distinct elements. An absent highlight equals no index.
    auto row = option_row(ElementId("option", static_cast<std::int64_t>(i)), option, AnyElement(),
                          list.highlight == i, selection, app);
    if (!option.disabled) {
      row = std::move(row).on_mouse_down(
          ulvo_gui::MouseButton::Left,
          [pick = list.on_pick, i](const ulvo_gui::MouseDownEvent&, ulvo_gui::PointerDispatch& dispatch, Window& w,
                                   App& cx) {
            // Preventing the default leaves focus where it is, and stopping propagation keeps the
            // press from an enclosing control: `picker_list` makes this popup a child of its
            // trigger, whose own mouse-down handler toggles the list.
            dispatch.prevent_default();
            dispatch.stop_propagation();
            if (pick) (*pick)(i, w, cx);
          });
    }
    panel = std::move(panel).child(std::move(row));
  }
  // The marker is added after the rows, so that row i remains child i, which is how the scroll
  // handle addresses it.
  if (list.scroll && list.scroll_to)
    panel = std::move(panel).child(scroll_into_view_marker(*list.scroll, list.scroll_to->first, list.scroll_to->second));
  float estimate = estimate_popup_height(list.options.size(), window, app);
  return options_popup(ElementId(list.id, "popup"), list.anchor, estimate, AnyElement(std::move(panel)), window, app);
}

AnyElement scroll_into_view_marker(ulvo_gui::ScrollHandle scroll, std::size_t index, DoneCallback done) {
  return AnyElement(div().absolute().on_prepaint([scroll, index, done](Bounds, Window& window, App& app) {
    // Refreshing comes before the early return because both outcomes need another frame, one to
    // try again and one to draw the new scroll position. As every prepaint of the marker asks for
    // a frame, the caller should drop the request once `done` has run.
    window.refresh();
    // The handle knows the rows of the previous frame only: a list drawn for the first time
    // has none yet, and the request waits for the next frame rather than being dropped.
    if (!scroll.child_bounds(0)) return;
    scroll.scroll_to_child(index);
    if (done) (*done)(window, app);
  }));
}

std::optional<std::size_t> step_options(std::string_view key, std::span<const SelectOption> options,
                                        std::size_t cursor) {
  // An empty list has no index to give, not even the "none available" fallbacks.
  if (options.empty()) return std::nullopt;
  std::size_t n = options.size();
  // With options 0 to 3 and 1 disabled, "down" from 0 gives 2 and from 3 gives 0. When nothing is
  // available the cursor stays where it was.
  if (key == "down") return next_available(options, cursor, +1).value_or(cursor);
  if (key == "up") return next_available(options, cursor, -1).value_or(cursor);
  // The fallback is the far end of the list, for "end" likewise, so the returned index may name a
  // disabled option and the code that picks must check for that.
  if (key == "home") return first_available_or(options, false, n - 1);
  if (key == "end") return first_available_or(options, true, 0);
  return std::nullopt;
}

KeyDownListener step_options_on_key(std::optional<std::size_t> current, std::vector<SelectOption> options,
                                    PickCallback on_pick, bool vertical) {
  // The listener holds a snapshot of `current` and the options, so the owner has to build it again
  // after a change for the next key to step from the new index.
  return [current, options = std::move(options), on_pick = std::move(on_pick), vertical](
             const ulvo_gui::KeyDownEvent& event, ulvo_gui::Propagation& propagation, Window& window, App& app) {
    if (options.empty()) return;
    const std::string& key = event.keystroke.key;
    std::size_t n = options.size();
    std::optional<std::size_t> next;
    if (key == (vertical ? "up" : "left")) {
      // Without a current option, stepping back starts at 0 and so tries the last option first;
      // stepping forward starts at n - 1 and tries option 0 first.
      std::size_t start = current.value_or(0);
      next = next_available(options, start, -1).value_or(start);
    } else if (key == (vertical ? "down" : "right")) {
      std::size_t start = current.value_or(n - 1);
      next = next_available(options, start, +1).value_or(start);
    } else if (key == "home" || key == "end") {
      next = step_options(key, options, current.value_or(0));
    } else {
      // Other keys leave before propagation is stopped and go on to outer listeners.
      return;
    }
    propagation.stop_propagation();
    // The key is consumed even when nothing is reported. The range and disabled checks catch the
    // fallbacks above, where `next` can be a stale index or an unavailable option.
    if (next != current && *next < n && !options[*next].disabled && on_pick) (*on_pick)(*next, window, app);
  };
}

}  // namespace ulvo_components::forms::options
