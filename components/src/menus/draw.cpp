/*
 * Builds the elements of an open menu: a drop-down for level 0 and a floating panel for each open
 * submenu. Drawing reads the menu's levels for the highlight and positions, and the handlers it
 * attaches send presses, keys and pointer movement back to the menu and aim functions. Layout
 * feeds the next frame: panels and highlighted parent rows store their bounds as they are laid
 * out, and submenus are placed from them. The level 0 panel holds the focus and the key handlers
 * for all levels, so submenus only take the pointer.
 */
#include "components/src/menus/draw.h"

#include <chrono>

#include "components/src/forms/options.h"
#include "components/src/i18n.h"
#include "components/src/menus/aim.h"
#include "components/src/motion/timing.h"
#include "components/src/primitives/icon.h"
#include "components/src/primitives/layer.h"
#include "components/src/theme.h"
#include "libs/ulvo-base/panic.h"
#include "libs/ulvo-gui/anchored.h"
#include "libs/ulvo-gui/animation.h"
#include "libs/ulvo-gui/interaction.h"
#include "libs/ulvo-gui/view.h"
#include "libs/ulvo-gui/window.h"

namespace ulvo_components::menus::draw {

using menu::Level;
using menu::Open;
using menu::Target;
using primitives::icon::Icon;
using primitives::icon::IconName;
using ulvo_gui::AnyElement;
using ulvo_gui::App;
using ulvo_gui::Bounds;
using ulvo_gui::Context;
using ulvo_gui::Div;
using ulvo_gui::div;
using ulvo_gui::ElementId;
using ulvo_gui::px;
using ulvo_gui::rems;
using ulvo_gui::Window;

namespace {

float row_height(const App& app) { return forms::options::row_height_rems(app.global<theme::Theme>().density); }

// Stores a measured bounds into a level, redrawing only when it moved.
void store_bounds(const Menu& menu, std::size_t level, Bounds Level::*field, Bounds bounds, App& app) {
  menu.update(app, [&](Open& open, Context<Open>& cx) {
    // The level may have been closed since the element was built, so the index is checked again
    // before use.
    if (level >= open.levels.size() || open.levels[level].*field == bounds) return;
    open.levels[level].*field = bounds;
    cx.notify();
  });
}

// The press, movement and leaving of a row or spot that is not disabled.
Div wire(Div element, Target target, bool has_submenu, const std::shared_ptr<const Rows>& rows, const Menu& menu,
         const Dismiss& dismiss) {
  // The handlers capture by value, so each holds a share of the rows and can run after this
  // drawing pass has ended. A press activates at once, without waiting for the release.
  return std::move(element)
      .on_mouse_down(ulvo_gui::MouseButton::Left,
                     [=](const ulvo_gui::MouseDownEvent&, ulvo_gui::PointerDispatch& dispatch, Window& w, App& app) {
                       dispatch.prevent_default();  // the focus stays with the menu
                       dispatch.stop_propagation();
                       menu::activate(menu, *rows, target, dismiss, w, app);
                     })
      .on_mouse_move([=](const ulvo_gui::MouseMoveEvent& event, ulvo_gui::PointerDispatch&, Window&, App& app) {
        aim::aim_hover(menu, rows, target, has_submenu, event.position.x, event.position.y, app);
      })
      .on_hover([=](bool hovered, Window&, App& app) {
        if (!hovered) aim::aim_leave(menu, target, app);
      });
}

// Owns copies of its strings, because the tooltip is rendered later than the button that asked for
// it.
struct SpotTooltipView {
  std::string label;
  std::optional<std::string> second;
  AnyElement render(Window&, Context<SpotTooltipView>& cx) { return spot_tooltip(label, second, cx.app()); }
};

// One menu row made of several buttons side by side. The buttons share the row's index and differ
// in the target's third number, the spot. The press comes from draw_spot, so only movement and
// leaving are added here, and wire is not used.
AnyElement draw_stepped(const model::Stepped& stepped, std::size_t level, std::size_t index, const Level& state,
                        const std::shared_ptr<const Rows>& rows, const Menu& menu, const Dismiss& dismiss,
                        const App& app) {
  auto line = div().id(ElementId("row", static_cast<std::int64_t>(index))).flex().flex_row().gap(rems(0.25f)).padding_y(rems(0.125f));
  for (std::size_t j = 0; j < stepped.spots.size(); ++j) {
    const Item& spot = stepped.spots[j];
    // Both parts must match; comparing the spot alone would light up the same position in every
    // stepped row of the level.
    bool highlighted = state.highlight == index && state.spot == j;
    Target target{level, index, j};
    auto activate = [=](Window& w, App& cx) { menu::activate(menu, *rows, target, dismiss, w, cx); };
    auto button = draw_spot(spot, j, highlighted, activate, app);
    if (!spot.disabled) {
      button = std::move(button)
                   .on_mouse_move([=](const ulvo_gui::MouseMoveEvent& event, ulvo_gui::PointerDispatch&, Window&, App& cx) {
                     // Capturing `spot` by value copies the item, so the submenu check does not
                     // depend on the reference still being valid when the pointer moves.
                     aim::aim_hover(menu, rows, target, model::submenu_rows(spot) != nullptr, event.position.x,
                                    event.position.y, cx);
                   })
                   .on_hover([=](bool hovered, Window&, App& cx) {
                     if (!hovered) aim::aim_leave(menu, target, cx);
                   });
    }
    line = std::move(line).child(std::move(button));
  }
  return AnyElement(std::move(line));
}

}  // namespace

// Draws the look of a row only; the caller adds the pointer handlers. A disabled row never shows
// the highlight, even when `highlighted` is true.
Div draw_row(const Item& row, std::size_t index, bool highlighted, const App& app) {
  const theme::Theme& theme = app.global<theme::Theme>();
  const auto& palette = theme.palette;
  ulvo_gui::Hsla ink = row.disabled ? palette.fg_disabled : palette.fg;
  auto box = div()
                 .id(ElementId("row", static_cast<std::int64_t>(index)))
                 .flex()
                 .flex_row()
                 .items_center()
                 .gap(rems(0.5f))
                 .padding_x(rems(0.5f))
                 .h(rems(row_height(app)))
                 .rounded(rems(0.375f * theme.radius_scale))
                 .text_color(ink);
  if (highlighted && !row.disabled) box = std::move(box).bg(palette.hover);
  if (!row.disabled) box = std::move(box).cursor_pointer();

  // Always there, so that labels line up whether or not a row has an icon.
  auto slot = div().flex_none().size(rems(0.875f * theme.text_scale)).flex().items_center().justify_center();
  const auto* check = std::get_if<model::Check>(&row.kind);
  const auto* radio = std::get_if<model::Radio>(&row.kind);
  // A mark wins over the row's own icon. A check that is off or a radio that is not selected falls
  // through to the icon, and the slot stays empty when there is none.
  if (check && check->on) slot = std::move(slot).child(Icon(IconName::Check).color(ink));
  else if (radio && radio->selected) slot = std::move(slot).child(Icon(IconName::Dot).color(ink));
  else if (row.icon) slot = std::move(slot).child(Icon(*row.icon).color(row.disabled ? palette.fg_disabled : palette.fg_muted));
  box = std::move(box).child(std::move(slot));

  // A flex child does not normally shrink below its content. The zero minimum width lets a long
  // label give way and be truncated instead of pushing the shortcut and the arrow out of the row.
  box = std::move(box).child(div().flex_1().min_w(px(0)).overflow_hidden().child(ulvo_gui::text(row.label).truncate()));
  if (row.shortcut)
    box = std::move(box).child(div().flex_none().pl(rems(1)).text_color(palette.fg_subtle).child(*row.shortcut));
  if (model::submenu_rows(row)) box = std::move(box).child(Icon(IconName::ChevronRight).color(palette.fg_subtle));
  return box;
}

Div draw_spot(const Item& spot, std::size_t index, bool highlighted,
              std::function<void(Window&, App&)> activate, const App& app) {
  // The icon is the button's only visible content and is dereferenced below, so a spot without one
  // stops the program.
  if (!spot.icon) ulvo_base::fatal("a menu button has its icon");
  const theme::Theme& theme = app.global<theme::Theme>();
  const auto& palette = theme.palette;
  // Disabled is tested first, so a highlighted but unavailable button still looks unavailable.
  ulvo_gui::Hsla ink = spot.disabled ? palette.fg_disabled : highlighted ? palette.fg : palette.fg_muted;
  auto box = div()
                 .id(ulvo_gui::element_id("button-{}", index))
                 .flex_1()
                 .flex()
                 .items_center()
                 .justify_center()
                 .h(rems(row_height(app)))
                 .rounded(rems(0.375f * theme.radius_scale))
                 .border(px(1))
                 .border_color(palette.border)
                 .child(Icon(*spot.icon).color(ink));
  if (highlighted && !spot.disabled) box = std::move(box).bg(palette.hover);
  // A disabled button gets no press handler here, but it keeps its tooltip, which is where the
  // reader learns that it is unavailable.
  if (!spot.disabled) {
    box = std::move(box).cursor_pointer().on_mouse_down(
        ulvo_gui::MouseButton::Left,
        [activate = std::move(activate)](const ulvo_gui::MouseDownEvent&, ulvo_gui::PointerDispatch& dispatch,
                                         Window& w, App& cx) {
          dispatch.prevent_default();
          dispatch.stop_propagation();
          activate(w, cx);
        });
  }
  // The second text is worked out now, while the button is drawn, and the view itself is created
  // when the tooltip is asked for.
  return std::move(box).tooltip([label = spot.label, second = spot_second_text(spot, app)](Window&, App& cx) {
    return ulvo_gui::AnyView(cx.new_entity<SpotTooltipView>(SpotTooltipView{label, second}));
  });
}

// For a disabled button the notice takes the place of the shortcut, which would not work anyway.
// An enabled button without a shortcut gives nothing, and the tooltip then shows the label alone.
std::optional<std::string> spot_second_text(const Item& spot, const App& app) {
  if (spot.disabled) return i18n::translate(app, "state.unavailable");
  return spot.shortcut;
}

AnyElement spot_tooltip(std::string label, std::optional<std::string> second, const App& app) {
  const theme::Theme& theme = app.global<theme::Theme>();
  ulvo_gui::Hsla dim = theme.palette.tooltip_fg;
  // Scales the theme's own alpha instead of replacing it, so a colour at 0.5 becomes 0.3.
  dim.a *= 0.6f;
  auto line = div().flex().flex_row().items_center().gap(rems(0.5f)).child(std::move(label));
  if (second) line = std::move(line).child(div().text_color(dim).child(std::move(*second)));
  // On the tooltip's own card colours, 18 px under where the framework places it.
  return AnyElement(div().pt(rems(1.125f)).child(std::move(line)
                                                     .padding_y(rems(0.25f))
                                                     .padding_x(rems(0.5f))
                                                     .rounded(rems(6 * theme.radius_scale / 16))
                                                     .bg(theme.palette.tooltip_bg)
                                                     .text_color(theme.palette.tooltip_fg)
                                                     .text_size(rems(12 * theme.text_scale / 16))));
}

// Draws the rows of one level into a panel. The levels must already match the rows: each level
// above 0 has to belong to a row that has a submenu. The returned Div is still open to changes,
// which draw_dropdown uses to add focus and keys to level 0.
Div draw_level(std::size_t level, const std::shared_ptr<const Rows>& rows, const Menu& menu, const Dismiss& dismiss,
               Window&, App& app) {
  const Open& open = menu.read(app);
  const Rows* rows_here = menu::level_rows(*rows, open.levels, level);
  // Checked before `open.levels[level]` is read below; a mismatch here is a broken invariant, not
  // a state to draw around.
  if (!rows_here || level >= open.levels.size()) ulvo_base::fatal("settled levels follow submenu rows");
  const Level& state = open.levels[level];
  const auto& palette = app.global<theme::Theme>().palette;
  auto panel = forms::options::popup_surface(ulvo_gui::element_id("panel-{}", level), app)
                   .flex()
                   .flex_col()
                   .min_w(rems(12.5f))
                   .p(rems(0.25f))
                   // What lies under a menu is not hit: a press on a separator, a header or an
                   // unavailable row must not reach the page beneath.
                   .occlude()
                   .on_mouse_down(ulvo_gui::MouseButton::Left,
                                  [](const ulvo_gui::MouseDownEvent&, ulvo_gui::PointerDispatch& dispatch, Window&,
                                     App&) { dispatch.prevent_default(); })
                   .on_prepaint([menu, level](Bounds bounds, Window&, App& cx) {
                     // These bounds serve three readers: the submenu's width in draw_submenu, the
                     // aim triangle in aim_hover and the test for presses outside the menu.
                     store_bounds(menu, level, &Level::panel_bounds, bounds, cx);
                   });
  for (std::size_t i = 0; i < rows_here->size(); ++i) {
    const model::MenuRow& row = (*rows_here)[i];
    // `highlight` is optional, and an empty one equals no index, so no row is lit.
    bool highlighted = state.highlight == i;
    if (std::holds_alternative<model::Separator>(row.value)) {
      panel = std::move(panel).child(div().w_full().h(px(1)).bg(palette.border).mt(rems(0.25f)).mb(rems(0.25f)));
    } else if (const auto* header = std::get_if<model::Header>(&row.value)) {
      const theme::Theme& theme = app.global<theme::Theme>();
      panel = std::move(panel).child(div()
                                         .padding_x(rems(0.5f))
                                         .pt(rems(0.375f))
                                         .pb(rems(0.25f))
                                         .text_size(rems(11.0f / 16 * theme.text_scale))
                                         .font_weight(500)
                                         .text_color(palette.fg_subtle)
                                         .child(header->label));
    } else if (const auto* stepped = row.stepped()) {
      // Takes the whole level state, not just `highlighted`, because each button also compares its
      // spot.
      panel = std::move(panel).child(draw_stepped(*stepped, level, i, state, rows, menu, dismiss, app));
    } else if (const Item* item = row.item()) {
      bool has_submenu = model::submenu_rows(*item) != nullptr;
      auto line = draw_row(*item, i, highlighted, app);
      // A plain row has a single spot, 0. Disabled rows are left unwired, so they neither take the
      // highlight nor react to a press.
      if (!item->disabled) line = wire(std::move(line), {level, i, 0}, has_submenu, rows, menu, dismiss);
      // Only the highlighted row can be the parent of the next level, so its bounds alone are
      // stored. They are what draw_submenu waits for before it shows the panel.
      if (highlighted && has_submenu) {
        line = std::move(line).on_prepaint([menu, level](Bounds bounds, Window&, App& cx) {
          store_bounds(menu, level, &Level::row_bounds, bounds, cx);
        });
      }
      panel = std::move(panel).child(std::move(line));
    }
  }
  return panel;
}

// `level` must be at least 1 and open, since the position comes from the parent row stored one
// level up. An empty result means that there is nothing to place yet.
AnyElement draw_submenu(std::size_t level, const std::shared_ptr<const Rows>& rows, const Menu& menu,
                        const Dismiss& dismiss, Window& window, App& app) {
  const Open& open = menu.read(app);
  Bounds parent = open.levels[level - 1].row_bounds;
  if (parent == Bounds{}) return {};  // drawn in the frame after its row was painted
  float rem = window.rem_size();
  float width = open.levels[level].panel_bounds.size.width;
  // The panel has no measured width in its first frame, so its minimum width from draw_level
  // stands in until the real one is stored.
  if (width <= 0) width = 12.5f * rem;
  // Opens to the right if it fits, or if the left side has no room either. In an 800 px window
  // with a 200 px panel, a parent spanning 450 to 650 would reach 850, so the panel goes left; a
  // parent spanning 150 to 650 has only 150 px on its left, so it stays right.
  bool right = parent.right() + width <= window.viewport_size().width || parent.left() < width;
  float direction = right ? 1.0f : -1.0f;
  // The panel rises by its padding so that its first row lines up with the parent row.
  ulvo_gui::Point corner{right ? parent.right() : parent.left(), parent.top() - 0.25f * rem};
  auto panel = std::make_shared<AnyElement>(draw_level(level, rows, menu, dismiss, window, app));
  ulvo_gui::Animation entrance{motion::motion_duration(std::chrono::milliseconds(120), app), false,
                               motion::ease_out_cubic};
  // The panel fades in while sliding 4 px away from its parent. On the right the offset runs from
  // -4 at e = 0 through -2 at 0.5 to 0 at 1; on the left `direction` flips the sign. The anchored
  // corner is the one touching the parent row, so a change in width grows the panel outwards.
  auto entering = ulvo_gui::with_animation(
      ulvo_gui::element_id("sub-{}", level), std::move(entrance), [panel, corner, right, direction](float e) {
        return ulvo_gui::anchored()
            .corner(right ? ulvo_gui::Corner::TopLeft : ulvo_gui::Corner::TopRight)
            .position({corner.x + (e - 1) * 4 * direction, corner.y})
            .child(div().opacity(e).child(std::move(*panel)));
      });
  return AnyElement(primitives::layer::raise_layer(ulvo_gui::element_id("level-{}", level), std::move(entering)).priority(2));
}

// The menu must be open with its `takeover` set, because the focus handle is taken from it without
// a check.
AnyElement draw_dropdown(ElementId id, std::shared_ptr<const Rows> rows, const Menu& menu, const Dismiss& dismiss,
                         Window& window, App& app) {
  const Open& open = menu.read(app);
  ulvo_gui::FocusHandle focus = open.takeover->read(app).focus;
  auto keys_down = [rows, menu, dismiss](const ulvo_gui::KeyDownEvent& event, ulvo_gui::Propagation& propagation,
                                         Window& w, App& cx) {
    const std::string& key = event.keystroke.key;
    // The plain press is stopped here so that nothing further along acts on it while the release
    // is awaited. With a modifier held, both press and release pass through untouched.
    if (key == "enter" || key == "space") {
      // The release does the work.
      if (!event.keystroke.modifiers.any()) propagation.stop_propagation();
      return;
    }
    // Other keys act on the press, and are stopped only if the menu used them; the rest stay
    // available to handlers further along, such as the bar's left and right.
    if (menu::handle_key(menu, *rows, key, dismiss, w, cx)) propagation.stop_propagation();
  };
  auto keys_up = [rows, menu, dismiss](const ulvo_gui::KeyUpEvent& event, ulvo_gui::Propagation& propagation,
                                       Window& w, App& cx) {
    const std::string& key = event.keystroke.key;
    if ((key != "enter" && key != "space") || event.keystroke.modifiers.any()) return;
    if (menu::handle_key(menu, *rows, key, dismiss, w, cx)) propagation.stop_propagation();
  };
  auto press_outside = [menu, dismiss](const ulvo_gui::MouseDownEvent& event, ulvo_gui::PointerDispatch&, Window& w,
                                       App& cx) {
    const Open& state = menu.read(cx);
    // Dismissing here could close the menu before the title's own handler looks at it, and a press
    // meant to close the menu would then open it again.
    if (state.trigger_bounds.contains(event.position)) return;  // the bar's titles decide
    // Submenus are drawn outside the level 0 panel, so a press on one counts as outside it and has
    // to be recognised by the stored bounds.
    for (const Level& level : state.levels)
      if (level.panel_bounds.contains(event.position)) return;
    (*dismiss)(w, cx);
  };
  auto panel = draw_level(0, rows, menu, dismiss, window, app)
                   .track_focus(focus)
                   .on_key_down(std::move(keys_down))
                   .on_key_up(std::move(keys_up))
                   .on_any_mouse_down_out(std::move(press_outside));
  // The popup is placed before its real height is known, so it gets an estimate based on the
  // number of rows in level 0.
  float estimate = forms::options::estimate_popup_height(rows->size(), window, app);
  auto dropdown = div().absolute().child(forms::options::options_popup(ElementId(id, "panel"), open.anchor, estimate,
                                                                        AnyElement(std::move(panel)), window, app));
  // Level 0 is already in the popup. A submenu whose parent row has no stored bounds comes back
  // empty and is left out of this frame.
  for (std::size_t level = 1; level < open.levels.size(); ++level) {
    if (auto submenu = draw_submenu(level, rows, menu, dismiss, window, app)) dropdown = std::move(dropdown).child(std::move(submenu));
  }
  return AnyElement(std::move(dropdown));
}

}  // namespace ulvo_components::menus::draw
