#pragma once
// The rows of a drop-down menu and its submenus, the stepping over them that keyboard
// navigation uses (wrapping, skipping what cannot be selected), and the conversion of the
// application's menu description into rows.
//
//   auto rows = rows_for_titles(app.menus(), window);          // one list per menu bar title
//   auto next = step_row(rows[0], highlight, +1);
//   MenuRow row = on_select(shortcut(Item{"Pull"}, "ctrl-shift-p"), [](Window& w, App& app) { … });
//
// Rows are plain values, rebuilt whenever the bar renders; an open menu keeps indexes and
// labels into them, never the rows.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "components/src/primitives/icon.h"
#include "libs/ulvo-gui/focus.h"
#include "libs/ulvo-gui/menu.h"

namespace ulvo_gui {
class App;
class Window;
}  // namespace ulvo_gui

namespace ulvo_components::menus::model {

using primitives::icon::IconName;

struct MenuRow;

struct Plain {
  bool operator==(const Plain&) const = default;
};
struct Check {
  bool on = false;  // the mark is shown
};
struct Radio {
  bool selected = false;  // this choice is the selected one
};
struct Submenu {
  std::vector<MenuRow> rows;
};
using ItemKind = std::variant<Plain, Check, Radio, Submenu>;

// Run when a row is activated; shared, so copies of a row run the same handler.
using SelectHandler = std::shared_ptr<const std::function<void(ulvo_gui::Window&, ulvo_gui::App&)>>;

// A selectable line (also one spot of a stepped row).
struct Item {
  std::string label;  // also what an open menu re-checks its highlight against
  ItemKind kind = Plain{};
  std::optional<std::string> shortcut;  // key-binding text drawn at the end of the line
  SelectHandler on_select;
  std::optional<IconName> icon;
  bool disabled = false;
};

// Small buttons side by side; one spot at a time is highlighted. Every spot has an icon.
struct Stepped {
  std::vector<Item> spots;
};
struct Separator {};
// A section title, never selectable.
struct Header {
  std::string label;
};

struct MenuRow {
  std::variant<Item, Stepped, Separator, Header> value;

  MenuRow(Item item) : value(std::move(item)) {}
  MenuRow(Stepped stepped) : value(std::move(stepped)) {}
  MenuRow(Separator separator) : value(separator) {}
  MenuRow(Header header) : value(std::move(header)) {}

  const Item* item() const { return std::get_if<Item>(&value); }
  const Stepped* stepped() const { return std::get_if<Stepped>(&value); }
};

using Rows = std::vector<MenuRow>;

// Builder steps: each replaces what was set before.
Item shortcut(Item item, std::string text);
Item on_select(Item item, SelectHandler handler);
template <class F>
  requires std::is_invocable_v<F&, ulvo_gui::Window&, ulvo_gui::App&>
Item on_select(Item item, F fn) {
  return on_select(std::move(item),
                   std::make_shared<const std::function<void(ulvo_gui::Window&, ulvo_gui::App&)>>(std::move(fn)));
}

// An item that is not disabled; a stepped row with a spot that is not; never a separator or a
// header.
bool selectable(const MenuRow& row);
// The rows of the item's submenu, or none when it has none.
const Rows* submenu_rows(const Item& item);

// The next selectable row after `current` (before it for a step of -1), wrapping around; from
// none, the first (or last) selectable row. `current` itself is examined last.
std::optional<std::size_t> step_row(std::span<const MenuRow> rows, std::optional<std::size_t> current, int step);
// The spot to highlight with row `row`: 0 for a selectable item, the first enabled spot of a
// stepped row, none otherwise.
std::optional<std::size_t> first_spot(std::span<const MenuRow> rows, std::size_t row);
// The next enabled spot of stepped row `row` after `spot`, wrapping around.
std::optional<std::size_t> step_spot(std::span<const MenuRow> rows, std::size_t row, std::size_t spot, int step);
// The row's item, or its spot `spot` for a stepped row; none when out of range or neither.
const Item* target_of(std::span<const MenuRow> rows, std::size_t row, std::size_t spot);

// The rows of one menu of the application's description, shortcuts from the window's key map
// at its focused element, or at `shortcuts_at` (the root element when none): an open menu holds
// the focus itself and shows the shortcuts of the element its commands will run at.
Rows rows_from_menu(const std::vector<ulvo_gui::MenuItem>& items, ulvo_gui::Window& window);
Rows rows_from_menu(const std::vector<ulvo_gui::MenuItem>& items, ulvo_gui::Window& window,
                    const std::optional<ulvo_gui::FocusHandle>& shortcuts_at);
// One list of rows per menu, in order.
std::vector<Rows> rows_for_titles(const std::vector<ulvo_gui::Menu>& menus, ulvo_gui::Window& window);
std::vector<Rows> rows_for_titles(const std::vector<ulvo_gui::Menu>& menus, ulvo_gui::Window& window,
                                  const std::optional<ulvo_gui::FocusHandle>& shortcuts_at);

}  // namespace ulvo_components::menus::model
