/*
 * Turns the application's menu description into rows and answers which row or spot can be
 * highlighted next. Conversion recurses into submenus, carrying along the element whose shortcuts
 * are shown. Stepping over rows and over spots shares one wrapping search that differs only in its
 * starting point and its test. Lookups report a missing row or spot as none or null, so indexes
 * kept from earlier rows can be tried against newer ones.
 */
#include "components/src/menus/model.h"

#include "libs/ulvo-gui/interaction.h"
#include "libs/ulvo-gui/window.h"

namespace ulvo_components::menus::model {

using ulvo_gui::App;
using ulvo_gui::Window;

namespace {

// The Euclidean remainder of `position` by `count`: never negative.
std::size_t wrap(std::ptrdiff_t position, std::size_t count) {
  // The % operator keeps the sign of its left side: for position -1 and count 5 it gives -1, and
  // adding 5 and reducing again gives 4. `count` must not be 0, which `step_over` rules out first.
  auto n = static_cast<std::ptrdiff_t>(count);
  return static_cast<std::size_t>(((position % n) + n) % n);
}

// Tries each position once and ends on `start` if that is a valid index. With 4 entries, start 2
// and step +1 the order is 3, 0, 1, 2, so a sole acceptable entry finds itself and a list without
// one ends the search.
template <class Accept>
std::optional<std::size_t> step_over(std::size_t count, std::ptrdiff_t start, int step, Accept accept) {
  if (count == 0) return std::nullopt;
  std::ptrdiff_t position = start;
  for (std::size_t i = 0; i < count; ++i) {
    position = static_cast<std::ptrdiff_t>(wrap(position + step, count));
    if (accept(static_cast<std::size_t>(position))) return static_cast<std::size_t>(position);
  }
  return std::nullopt;
}

using ShortcutsAt = std::optional<ulvo_gui::FocusHandle>;

MenuRow row_from_item(const ulvo_gui::MenuItem& menu_item, Window& window, const ShortcutsAt& at) {
  return std::visit(
      [&](const auto& kind) -> MenuRow {
        using T = std::decay_t<decltype(kind)>;
        if constexpr (std::is_same_v<T, ulvo_gui::MenuSeparator>) {
          return Separator{};
        } else if constexpr (std::is_same_v<T, ulvo_gui::Menu>) {
          // The same `at` goes down to nested rows, so their shortcuts are looked up at the same
          // element.
          return Item{kind.name, Submenu{rows_from_menu(kind.items, window, at)}};
        } else if constexpr (std::is_same_v<T, ulvo_gui::SystemMenu>) {
          // Only a platform's own menu bar could fill it.
          Item item{kind.name};
          item.disabled = true;
          return item;
        } else {
          Item item{kind.label};
          item.disabled = kind.unavailable;
          // An entry without an action gets neither shortcut nor handler, but stays selectable
          // unless it is marked unavailable.
          if (kind.action) {
            item.shortcut = ulvo_gui::keystroke_text_for_action(window, *kind.action, at);
            item = on_select(std::move(item), [action = kind.action](Window& w, App&) {
              // Each run dispatches its own copy and leaves the captured action for the next run.
              ulvo_gui::BoxedAction fresh = action;
              ulvo_gui::dispatch_action(w, *fresh);
            });
          }
          return item;
        }
      },
      menu_item.kind);
}

}  // namespace

Item shortcut(Item item, std::string text) {
  item.shortcut = std::move(text);
  return item;
}

Item on_select(Item item, SelectHandler handler) {
  item.on_select = std::move(handler);
  return item;
}

bool selectable(const MenuRow& row) {
  if (const Item* item = row.item()) return !item->disabled;
  if (const Stepped* stepped = row.stepped()) {
    for (const Item& spot : stepped->spots)
      if (!spot.disabled) return true;
  }
  return false;
}

// A submenu without rows still gives a pointer, to an empty list; null means the item is of
// another kind.
const Rows* submenu_rows(const Item& item) {
  const auto* submenu = std::get_if<Submenu>(&item.kind);
  return submenu ? &submenu->rows : nullptr;
}

std::optional<std::size_t> step_row(std::span<const MenuRow> rows, std::optional<std::size_t> current, int step) {
  // The start lies just outside the list, so the first step lands on an end: with 4 rows, -1 + 1
  // gives row 0 and 4 - 1 gives row 3.
  std::ptrdiff_t start = current ? static_cast<std::ptrdiff_t>(*current)
                                 : (step > 0 ? -1 : static_cast<std::ptrdiff_t>(rows.size()));
  return step_over(rows.size(), start, step, [&](std::size_t i) { return selectable(rows[i]); });
}

std::optional<std::size_t> first_spot(std::span<const MenuRow> rows, std::size_t row) {
  if (row >= rows.size()) return std::nullopt;
  if (const Item* item = rows[row].item()) return item->disabled ? std::nullopt : std::optional<std::size_t>(0);
  if (const Stepped* stepped = rows[row].stepped()) {
    for (std::size_t i = 0; i < stepped->spots.size(); ++i)
      if (!stepped->spots[i].disabled) return i;
  }
  return std::nullopt;
}

std::optional<std::size_t> step_spot(std::span<const MenuRow> rows, std::size_t row, std::size_t spot, int step) {
  if (row >= rows.size()) return std::nullopt;
  const Stepped* stepped = rows[row].stepped();
  if (!stepped) return std::nullopt;
  const auto& spots = stepped->spots;
  return step_over(spots.size(), static_cast<std::ptrdiff_t>(spot), step,
                   [&](std::size_t i) { return !spots[i].disabled; });
}

// An item answers only to spot 0, so a spot 2 remembered from a stepped row finds nothing once an
// item has taken its place. Disabled targets are returned too, and callers check for them.
const Item* target_of(std::span<const MenuRow> rows, std::size_t row, std::size_t spot) {
  if (row >= rows.size()) return nullptr;
  if (const Item* item = rows[row].item()) return spot == 0 ? item : nullptr;
  if (const Stepped* stepped = rows[row].stepped()) return spot < stepped->spots.size() ? &stepped->spots[spot] : nullptr;
  return nullptr;
}

Rows rows_from_menu(const std::vector<ulvo_gui::MenuItem>& items, Window& window) {
  return rows_from_menu(items, window, ulvo_gui::focused_handle(window));
}

Rows rows_from_menu(const std::vector<ulvo_gui::MenuItem>& items, Window& window, const ShortcutsAt& shortcuts_at) {
  Rows rows;
  rows.reserve(items.size());
  // Separators get a row as well, so row i always comes from entry i.
  for (const auto& item : items) rows.push_back(row_from_item(item, window, shortcuts_at));
  return rows;
}

std::vector<Rows> rows_for_titles(const std::vector<ulvo_gui::Menu>& menus, Window& window) {
  // The focused element is read once, so all titles look up their shortcuts at the same place.
  return rows_for_titles(menus, window, ulvo_gui::focused_handle(window));
}

std::vector<Rows> rows_for_titles(const std::vector<ulvo_gui::Menu>& menus, Window& window,
                                  const ShortcutsAt& shortcuts_at) {
  std::vector<Rows> titles;
  titles.reserve(menus.size());
  for (const auto& menu : menus) titles.push_back(rows_from_menu(menu.items, window, shortcuts_at));
  return titles;
}

}  // namespace ulvo_components::menus::model
