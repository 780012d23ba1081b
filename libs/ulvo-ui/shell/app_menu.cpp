/*
 * Builds a running application's menus from the list of suite applications, the file commands on
 * offer and the caller's own menus. The overloads without an `installed` predicate pass on the
 * platform's check, so the others can be run against a chosen set of installed applications.
 * Nothing is kept between calls: labels, installed siblings and refused commands are as they stood
 * when the menus were built, and a change shows only after another build.
 */
#include "libs/ulvo-ui/shell/app_menu.h"

#include <string>

#include "libs/ulvo-gui/app.h"
#include "libs/ulvo-ui/i18n.h"

namespace ulvo_ui::shell::root {

using ulvo_gui::Menu;
using ulvo_gui::MenuItem;

ulvo_gui::BoxedAction open_app_action(App app) {
  switch (app) {
    case App::UlvoDoc: return apps::OpenUlvoDoc{};
    case App::UlvoTable: return apps::OpenUlvoTable{};
    case App::UlvoShow: return apps::OpenUlvoShow{};
    case App::UlvoPDF: return apps::OpenUlvoPdf{};
    case App::UlvoMail: return apps::OpenUlvoMail{};
    case App::UlvoTree: return apps::OpenUlvoTree{};
    case App::UlvoMark: return apps::OpenUlvoMark{};
    case App::UlvoAgent: return apps::OpenUlvoAgent{};
  }
  // Each case returns, so only a value that matches none of them gets here.
  return apps::OpenUlvoTree{};
}

std::vector<MenuItem> switch_app_items(App running, const std::function<bool(App)>& installed) {
  std::vector<MenuItem> items;
  // Each position in the name table is cast to an `App`, so table and enumeration must keep the
  // same order, counted from zero.
  for (std::size_t index = 0; index < ulvo_platform::apps::kDisplayNames.size(); ++index) {
    auto app = static_cast<App>(index);
    // The running application is ruled out first, so `installed` is not asked about it.
    if (app == running || !installed(app)) continue;
    // Application names are the same in every locale.
    items.push_back(MenuItem::action(std::string(ulvo_platform::apps::display_name(app)), open_app_action(app)));
  }
  return items;
}

std::vector<MenuItem> switch_app_items(App running) {
  return switch_app_items(running, ulvo_platform::apps::is_app_installed);
}

std::vector<Menu> app_menus(App running, std::span<const commands::FileCommand* const> commands, bool has_document,
                            std::vector<Menu> own, ulvo_gui::App& app) {
  return app_menus(running, commands, has_document, std::move(own), ulvo_platform::apps::is_app_installed, app);
}

std::vector<Menu> app_menus(App running, std::span<const commands::FileCommand* const> commands, bool has_document,
                            std::vector<Menu> own, const std::function<bool(App)>& installed, ulvo_gui::App& app) {
  std::string name(ulvo_platform::apps::display_name(running));
  Menu app_menu{name, {}};
  auto siblings = switch_app_items(running, installed);
  // Without an installed sibling the submenu and its separator are both left out, and the menu
  // begins with the settings.
  if (!siblings.empty()) {
    app_menu.items.push_back(MenuItem::submenu(Menu{i18n::tr(app, "menu.app.switch"), std::move(siblings)}));
    app_menu.items.push_back(MenuItem::separator());
  }
  app_menu.items.push_back(MenuItem::action(i18n::tr(app, "menu.app.settings"), office::OpenSettings{}));
  app_menu.items.push_back(MenuItem::separator());
  app_menu.items.push_back(MenuItem::action(i18n::tr(app, "menu.app.quit", {{"app", name}}), office::Quit{}));

  Menu file{i18n::tr(app, "menu.file"), {}};
  for (const commands::FileCommand* command : commands) {
    std::string label = i18n::tr(app, "command." + std::string(command->id));
    // The same question `command_blocked` asks when the command is run, so item and command refuse
    // for the same reasons. The answer here is fixed until the menus are built again.
    bool refused = commands::command_block_reason(command->id, has_document, app).has_value();
    file.items.push_back(MenuItem::action(std::move(label), command->action(), refused));
  }

  std::vector<Menu> menus;
  menus.push_back(std::move(app_menu));
  menus.push_back(std::move(file));
  for (Menu& menu : own) menus.push_back(std::move(menu));
  return menus;
}

}  // namespace ulvo_ui::shell::root
