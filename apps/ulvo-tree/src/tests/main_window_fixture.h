#pragma once
// The workspace of a main window over real repositories in temporary folders, whose content is
// only what a test draws, with a git that logs every run it is asked for: the main window of
// workspace_window.h as a test fixture. The base of the pane and tab fixtures:
//
//   open_drawing(repo, [this](Window& window, App& app) { return pane_of(main->tree, window, app); });
//   act([](Ruvo& state, TreeContext& cx) { ... });

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <utility>

#include "apps/ulvo-tree/src/tests/workspace_window.h"
#include "apps/ulvo-tree/src/window/main_window.h"

namespace ulvo_tree::tree::testing {

namespace fs = std::filesystem;

class MainWindowFixture : public ::testing::Test, public Workspace {
 public:
  using Drawing = std::function<ulvo_gui::AnyElement(ulvo_gui::Window&, ulvo_gui::App&)>;

  MainWindowFixture() {
    office_keys = false;
    redraw_each_settle = true;
  }

  // Opens the window drawing `drawing` once the main window's workspace stands, then the
  // repository, and lets its first status read finish.
  void open_drawing(const fs::path& repo, Drawing drawing, ulvo_gui::Size window_size) {
    size = window_size;
    Workspace::content = [drawing = std::move(drawing)](const MainWindow&, ulvo_gui::Window& window,
                                                        ulvo_gui::App& app) { return drawing(window, app); };
    Workspace::open();
    open_path(repo);
  }
};

}  // namespace ulvo_tree::tree::testing
