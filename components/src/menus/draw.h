#pragma once
// The elements of an open menu: the drop-down panel under its title, one panel per open submenu
// beside the row it came from, and inside them the rows, separators, headers and stepped rows.
// Drawing also measures: every level's panel and the highlighted submenu row report their
// bounds to the menu, and submenus are placed from those measurements (so a submenu appears
// one frame after its row settled).
//
// `render_menu` (menu.h) calls `draw_dropdown` once it has checked focus and levels.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "components/src/menus/menu.h"
#include "libs/ulvo-gui/div.h"

namespace ulvo_components::menus::draw {

using menu::Dismiss;
using menu::Menu;
using menu::Rows;
using model::Item;

// The drop-down placed under the menu's anchor, then every open submenu.
ulvo_gui::AnyElement draw_dropdown(ulvo_gui::ElementId id, std::shared_ptr<const Rows> rows, const Menu& menu,
                                   const Dismiss& dismiss, ulvo_gui::Window& window, ulvo_gui::App& app);
// The panel of one level, its rows wired to the menu and the aim.
ulvo_gui::Div draw_level(std::size_t level, const std::shared_ptr<const Rows>& rows, const Menu& menu,
                         const Dismiss& dismiss, ulvo_gui::Window& window, ulvo_gui::App& app);
// One item row, without listeners.
ulvo_gui::Div draw_row(const Item& row, std::size_t index, bool highlighted, const ulvo_gui::App& app);
// One spot button of a stepped row; `activate` runs on a left press.
ulvo_gui::Div draw_spot(const Item& spot, std::size_t index, bool highlighted,
                        std::function<void(ulvo_gui::Window&, ulvo_gui::App&)> activate, const ulvo_gui::App& app);
// The second text of a spot's tooltip: its shortcut, or "Unavailable" (translated) when it is
// disabled.
std::optional<std::string> spot_second_text(const Item& spot, const ulvo_gui::App& app);
// The tooltip of a spot: its label, then a dimmer second text when there is one.
ulvo_gui::AnyElement spot_tooltip(std::string label, std::optional<std::string> second, const ulvo_gui::App& app);
// The placed, animated panel of submenu level `level` (1 or more); nothing before its parent
// row was painted.
ulvo_gui::AnyElement draw_submenu(std::size_t level, const std::shared_ptr<const Rows>& rows, const Menu& menu,
                                  const Dismiss& dismiss, ulvo_gui::Window& window, ulvo_gui::App& app);

}  // namespace ulvo_components::menus::draw
