#pragma once
// The menus of a suite application: the app menu named after the application (open a sibling
// application, settings, the update check, quit), the File menu of the file commands the
// application offers, then the application's own menus. Built afresh at each call, in the
// active locale; the root view installs them as the application's menus.
//
//   app.set_menus(app_menus(App::UlvoTree, commands, false, {repository_menu(app)}, app));

#include <functional>
#include <span>
#include <vector>

#include "libs/ulvo-gui/menu.h"
#include "libs/ulvo-platform/apps.h"
#include "libs/ulvo-ui/commands.h"

namespace ulvo_ui::shell::root {

using ulvo_platform::apps::App;

// The `apps` action that opens `app`.
ulvo_gui::BoxedAction open_app_action(App app);

// One item per sibling application that is installed, in the suite's order, the running one
// left out. `installed` answers whether an application's program is found.
std::vector<ulvo_gui::MenuItem> switch_app_items(App running, const std::function<bool(App)>& installed);
std::vector<ulvo_gui::MenuItem> switch_app_items(App running);

// The app menu, the File menu with `commands` in their order (unavailable while refused for
// `has_document`), then `own` unchanged.
std::vector<ulvo_gui::Menu> app_menus(App running, std::span<const commands::FileCommand* const> commands,
                                      bool has_document, std::vector<ulvo_gui::Menu> own, ulvo_gui::App& app);
std::vector<ulvo_gui::Menu> app_menus(App running, std::span<const commands::FileCommand* const> commands,
                                      bool has_document, std::vector<ulvo_gui::Menu> own,
                                      const std::function<bool(App)>& installed, ulvo_gui::App& app);

}  // namespace ulvo_ui::shell::root
