#pragma once
// The in-window menu bar: one title per application menu and, under the current title, its
// drop-down. A press opens or closes a title's menu; while one is open, the pointer moving onto
// another title switches to it; left and right move between titles (wrapping), down opens the
// current one with its first row highlighted, enter and space open it with nothing highlighted.
//
//   MenuBar("menu-bar", app.menus())

#include <cstddef>
#include <vector>

#include "components/src/component.h"
#include "components/src/menus/menu.h"
#include "libs/ulvo-gui/menu.h"

namespace ulvo_components::menus::bar {

using menu::Menu;
using menu::Rows;

// Kept under the bar's id with the child name "titles".
struct Titles {
  std::vector<ulvo_gui::Bounds> bounds;  // per title, zero until painted
  // The title whose menu is open, or, while none is, the one the keyboard is on.
  std::size_t current = 0;
};

class MenuBar : public component::Component<MenuBar> {
 public:
  // Stops the program when `menus` is empty.
  MenuBar(ulvo_gui::ElementId id, std::vector<ulvo_gui::Menu> menus);

 protected:
  ulvo_gui::AnyElement render(ulvo_gui::Window& window, ulvo_gui::App& app) override;

 private:
  ulvo_gui::ElementId id_;
  std::vector<ulvo_gui::Menu> menus_;
};

// Asks the window's bar to open its first menu with the first row highlighted at its next render,
// as F10 does. The bar is rarely on the focused element's path, so the key is heard by whatever
// holds the whole window, which asks here.
void open_from_keyboard(ulvo_gui::Window& window);

// Makes title `i` current and opens its menu under it.
void open_title(const Menu& menu, const ulvo_gui::Entity<Titles>& titles, const std::vector<Rows>& rows,
                std::size_t i, bool highlight_first, ulvo_gui::App& app);

}  // namespace ulvo_components::menus::bar
