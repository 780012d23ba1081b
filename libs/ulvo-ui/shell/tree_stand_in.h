#pragma once
// The main window of UlvoTree until its workspace exists: the root view around a plain view that
// shows the window shell and, on its page, the paths asked to open (from the command line, from
// later copies and from the desktop), in the order they came.
//
//   open_window(app, options, [](Window& window, App& app) { return build_tree(App::UlvoTree, window, app); });

#include <string>
#include <vector>

#include "libs/ulvo-gui/app.h"
#include "libs/ulvo-gui/element.h"
#include "libs/ulvo-gui/focus.h"
#include "libs/ulvo-platform/apps.h"

namespace ulvo_ui::shell {

// The view inside the root: the shell with the asked paths listed on its page.
struct AskedPaths {
  ulvo_gui::FocusHandle focus;
  std::vector<std::string> paths;

  ulvo_gui::AnyElement render(ulvo_gui::Window& window, ulvo_gui::Context<AskedPaths>& cx);
};

// Appends `path` to the list shown.
void add_asked_path(AskedPaths& view, std::string path, ulvo_gui::Context<AskedPaths>& cx);

// The root view of the main window of `app`.
ulvo_gui::AnyView build_tree(ulvo_platform::apps::App app, ulvo_gui::Window& window, ulvo_gui::App& cx);

}  // namespace ulvo_ui::shell
