/*
 * Draws a row of menu titles and opens the drop-down of the current one. The menu's state and the
 * titles' bounds are kept in the window under the bar's id, so they outlast the bar object, while
 * the rows are rebuilt at each render and shared with the handlers. Keyboard, press and hover
 * handlers all go through open_title, which makes a title current and anchors the menu to its last
 * measured bounds before opening it. A keyboard request made elsewhere waits in a per-window flag
 * until the next render takes it.
 */
#include "components/src/menus/bar.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "components/src/primitives/focus.h"
#include "components/src/theme.h"
#include "libs/ulvo-base/panic.h"
#include "libs/ulvo-gui/div.h"
#include "libs/ulvo-gui/interaction.h"
#include "libs/ulvo-gui/window.h"

namespace ulvo_components::menus::bar {

using menu::MenuState;
using menu::Open;
using ulvo_gui::AnyElement;
using ulvo_gui::App;
using ulvo_gui::Bounds;
using ulvo_gui::Context;
using ulvo_gui::ElementId;
using ulvo_gui::Entity;
using ulvo_gui::rems;
using ulvo_gui::Window;

namespace {

// In rems, so with a 16 px rem the heights are 20 px for 0, 28 px for 2 and 24 px for every other
// value.
float title_height_rems(std::uint8_t size_class) {
  switch (size_class) {
    case 0: return 1.25f;
    case 2: return 1.75f;
    default: return 1.5f;
  }
}

using AllRows = std::shared_ptr<const std::vector<Rows>>;

}  // namespace

MenuBar::MenuBar(ElementId id, std::vector<ulvo_gui::Menu> menus) : id_(id), menus_(std::move(menus)) {
  // render relies on this: it computes `n - 1` and takes remainders by `n`, both of which break at
  // zero.
  if (menus_.empty()) ulvo_base::fatal("a menu bar needs menus");
}

namespace {
// Per window: an open asked for by the keyboard, taken by the bar's next render.
struct KeyboardOpen {
  bool pending = false;
};
}  // namespace

// The refresh matters as much as the flag, since nothing opens until the bar renders again.
void open_from_keyboard(Window& window) {
  window.extension<KeyboardOpen>().pending = true;
  window.refresh();
}

// `i` must be a valid index into `rows`, which is not checked here. The anchor is stored before
// menu::open runs, so the menu never opens with the previous title's position.
void open_title(const Menu& menu, const Entity<Titles>& titles, const std::vector<Rows>& rows, std::size_t i,
                bool highlight_first, App& app) {
  Bounds anchor = titles.update(app, [&](Titles& t, Context<Titles>& cx) {
    t.current = i;
    cx.notify();
    // A title without a measured place yields zero bounds rather than a read past the end.
    return i < t.bounds.size() ? t.bounds[i] : Bounds{};
  });
  menu.update(app, [&](Open& open, Context<Open>& cx) {
    open.anchor = anchor;
    cx.notify();
  });
  menu::open(menu, rows[i], highlight_first, app);
}

AnyElement MenuBar::render(Window& window, App& app) {
  ulvo_gui::FocusHandle focus = primitives::focus::keyed_focus_handle(ElementId(id_, "focus"), false, window, app);
  Menu menu = window.use_keyed_state<Open>(ElementId(id_, "menu"), Open{});
  Entity<Titles> titles = window.use_keyed_state<Titles>(ElementId(id_, "titles"), Titles{});
  bool focused = focus.is_focused(window);
  std::size_t n = menus_.size();
  // A changed number of menus makes the old bounds meaningless; they are zeroed here and filled in
  // again as the titles are laid out.
  if (titles.read(app).bounds.size() != n)
    titles.update(app, [&](Titles& t, Context<Titles>&) { t.bounds.assign(n, Bounds{}); });
  bool is_open = menu.read(app).state == MenuState::Open;
  // While open, the menu holds the focus; its commands run where the focus goes back to.
  std::optional<ulvo_gui::FocusHandle> shortcuts_at = ulvo_gui::focused_handle(window);
  if (is_open && menu.read(app).takeover) shortcuts_at = menu.read(app).takeover->read(app).previous;
  AllRows rows = std::make_shared<const std::vector<Rows>>(model::rows_for_titles(menus_, window, shortcuts_at));
  // The exchange comes first in the condition so that the request is used up even when a menu is
  // already open; otherwise it would reopen the bar after that menu closes.
  if (std::exchange(window.extension<KeyboardOpen>().pending, false) && !is_open) {
    open_title(menu, titles, *rows, 0, true, app);
    // `is_open` was read before the opening, so it is corrected by hand for the rest of this
    // render.
    is_open = true;
  }
  // Read after a possible keyboard opening, which sets it to 0. The clamp covers a menu list that
  // has shrunk: a current title of 4 among 3 menus becomes 2.
  std::size_t current = std::min(titles.read(app).current, n - 1);

  const theme::Theme& theme = app.global<theme::Theme>();
  const auto& palette = theme.palette;
  auto keys = [menu, titles, rows, n](const ulvo_gui::KeyDownEvent& event, ulvo_gui::Propagation& propagation,
                                      Window&, App& cx) {
    const std::string& key = event.keystroke.key;
    bool open_now = menu.read(cx).state == MenuState::Open;
    // State is read again when the key arrives, because the handler runs after the render that
    // built it.
    std::size_t c = std::min(titles.read(cx).current, n - 1);
    if (key == "left" || key == "right") {
      // Adding `n` before subtracting keeps the unsigned value from wrapping below zero: with 3
      // titles, left from 0 gives 2 and right from 2 gives 0.
      std::size_t next = key == "left" ? (c + n - 1) % n : (c + 1) % n;
      if (open_now) {
        open_title(menu, titles, *rows, next, true, cx);
      } else {
        titles.update(cx, [&](Titles& t, Context<Titles>& tcx) {
          t.current = next;
          tcx.notify();
        });
      }
      propagation.stop_propagation();
    } else if (key == "down" && !open_now) {
      open_title(menu, titles, *rows, c, true, cx);
      propagation.stop_propagation();
    } else if ((key == "enter" || key == "space") && !open_now) {
      open_title(menu, titles, *rows, c, false, cx);
      propagation.stop_propagation();
    }
  };
  auto bar = ulvo_gui::div()
                 .id(id_)
                 .track_focus(focus)
                 .flex()
                 .flex_row()
                 .items_center()
                 .gap(rems(0.125f))
                 .on_key_down(std::move(keys))
                 .on_prepaint([menu](Bounds bounds, Window& w, App& cx) {
                   menu.update(cx, [&](Open& open, Context<Open>& mcx) {
                     // Without this check each layout would ask for another frame. The stored
                     // bounds let the drop-down recognise presses on the bar and leave them to the
                     // titles.
                     if (open.trigger_bounds == bounds) return;
                     open.trigger_bounds = bounds;
                     mcx.notify();
                     w.refresh();
                   });
                 });
  // Titles without the focus ring keep a transparent border, so gaining the ring does not shift
  // the layout.
  ulvo_gui::Hsla none{0, 0, 0, 0};
  for (std::size_t i = 0; i < n; ++i) {
    bool ring = i == current && focused && !is_open;
    ulvo_gui::Hsla hover = palette.hover;
    auto title = ulvo_gui::div()
                     .id(ElementId("title", static_cast<std::int64_t>(i)))
                     .flex()
                     .items_center()
                     .h(rems(title_height_rems(theme.density)))
                     .padding_x(rems(0.5f))
                     .rounded(rems(0.375f * theme.radius_scale))
                     .border(ulvo_gui::px(1))
                     .border_color(ring ? palette.focus : none)
                     .text_size(rems(0.75f * theme.text_scale))
                     .hover([hover](ulvo_gui::StyleRefinement s) { return std::move(s).bg(hover); })
                     .child(menus_[i].name)
                     .on_prepaint([titles, i](Bounds bounds, Window&, App& cx) {
                       titles.update(cx, [&](Titles& t, Context<Titles>&) {
                         if (i < t.bounds.size()) t.bounds[i] = bounds;
                       });
                     })
                     .on_mouse_down(ulvo_gui::MouseButton::Left,
                                    [menu, titles, rows, i](const ulvo_gui::MouseDownEvent&,
                                                            ulvo_gui::PointerDispatch& dispatch, Window& w, App& cx) {
                                      dispatch.prevent_default();
                                      bool open_now = menu.read(cx).state == MenuState::Open;
                                      // A press on the title whose menu is open closes it; on
                                      // another title it switches, and with nothing open it opens.
                                      if (open_now && titles.read(cx).current == i) menu::close(menu, w, cx);
                                      else open_title(menu, titles, *rows, i, false, cx);
                                    })
                     .on_hover([menu, titles, rows, i](bool hovered, Window&, App& cx) {
                       // Hovering never opens the first menu, and skipping the current title
                       // avoids reopening its menu and losing the highlight.
                       if (!hovered || menu.read(cx).state != MenuState::Open || titles.read(cx).current == i) return;
                       open_title(menu, titles, *rows, i, false, cx);
                     });
    if (i == current && is_open) title = std::move(title).bg(palette.hover);
    bar = std::move(bar).child(std::move(title));
  }
  if (is_open) {
    // Points at one title's rows but shares ownership of the whole vector, so the rows stay alive
    // as long as a handler holds this pointer.
    std::shared_ptr<const Rows> open_rows(rows, &(*rows)[current]);
    if (auto dropdown = menu::render_menu(id_, std::move(open_rows), menu, window, app))
      bar = std::move(bar).child(std::move(dropdown));
  }
  return AnyElement(std::move(bar));
}

}  // namespace ulvo_components::menus::bar
