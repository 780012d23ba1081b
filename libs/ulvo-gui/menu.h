#pragma once
// The application's menu description: menus of items that the shell's menu bar draws. An item
// is a separator, a submenu, an action with its label, or a placeholder for a menu that only a
// platform's own menu bar could fill (such as a services menu).

#include <string>
#include <variant>
#include <vector>

#include "libs/ulvo-gui/action.h"

namespace ulvo_gui {

struct MenuItem;

struct Menu {
  std::string name;
  std::vector<MenuItem> items;
};

struct MenuSeparator {};

struct MenuAction {
  std::string label;
  BoxedAction action;
  // Shown, but cannot be chosen.
  bool unavailable = false;
};

struct SystemMenu {
  std::string name;
};

struct MenuItem {
  std::variant<MenuSeparator, Menu, MenuAction, SystemMenu> kind;

  static MenuItem separator() { return {MenuSeparator{}}; }
  static MenuItem submenu(Menu menu) { return {std::move(menu)}; }
  static MenuItem action(std::string label, BoxedAction action, bool unavailable = false) {
    return {MenuAction{std::move(label), std::move(action), unavailable}};
  }
  static MenuItem system(std::string name) { return {SystemMenu{std::move(name)}}; }
};

}  // namespace ulvo_gui
