#pragma once
// The top of the Git client: the main window's content built around one new workspace, as the
// suite's start-up asks for it.
//
//   auto root = build_tree(App::UlvoTree, window, app);   // the window's root view

#include "apps/ulvo-tree/src/workspace/tree.h"
#include "libs/ulvo-gui/app.h"
#include "libs/ulvo-gui/window.h"
#include "libs/ulvo-platform/apps.h"
#include "libs/ulvo-ui/shell/root.h"

namespace ulvo_tree::tree {

// The main window's content: the workspace and the root view around it.
struct MainWindow {
  ulvo_gui::Entity<Ruvo> tree;
  ulvo_gui::Entity<ulvo_ui::shell::root::Root> root;
};

// Builds the workspace of `window` and its root, opens the launch paths and takes the paths asked
// for later. Ends the program through the start-up failure report when the app folder cannot be
// found.
MainWindow build_main_window(ulvo_platform::apps::App app, ulvo_gui::Window& window, ulvo_gui::App& cx);
// The window's root view, as the suite's start-up asks for it.
ulvo_gui::AnyView build_tree(ulvo_platform::apps::App app, ulvo_gui::Window& window, ulvo_gui::App& cx);

}  // namespace ulvo_tree::tree
