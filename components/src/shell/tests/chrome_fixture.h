#pragma once
// Shared by the window chrome tests: a recorder that stands for the window system, and windows
// that draw their own frame.

#include <memory>
#include <string>
#include <vector>

#include "components/src/tests/widget_window.h"
#include "libs/ulvo-gui/decorations.h"

namespace ulvo_components::shell::testing {

using namespace ulvo_components::testing;

// Records what the window asked of the window system, and answers what a test says about the
// window's state, the controls the window system offers, the edges it tiled and whether a
// compositor runs.
struct RecordingControls final : ulvo_gui::PlatformWindowControls {
  std::vector<std::string> asked;
  bool is_maximized = false;
  ulvo_gui::WindowCapabilities offered;
  ulvo_gui::Tiling tiled;
  bool compositor = true;

  void start_move() override { asked.push_back("move"); }
  void start_resize(ulvo_gui::ResizeEdge edge) override {
    asked.push_back("resize " + std::string(ulvo_gui::resize_edge_name(edge)));
  }
  void minimize() override { asked.push_back("minimize"); }
  void toggle_maximize() override {
    is_maximized = !is_maximized;
    asked.push_back("maximize");
  }
  bool maximized() const override { return is_maximized; }
  ulvo_gui::WindowCapabilities capabilities() const override { return offered; }
  ulvo_gui::Tiling tiling() const override { return tiled; }
  bool composited() const override { return compositor; }
};

// Puts a recorder in place of the window system of the test's window and draws it again.
inline std::shared_ptr<RecordingControls> record_window_system(WidgetWindow& w) {
  auto controls = std::make_shared<RecordingControls>();
  ulvo_gui::set_platform_window_controls(w.window(), controls);
  w.redraw();
  return controls;
}

inline ulvo_gui::WindowOptions client_decorated(ulvo_gui::Size size) {
  auto options = WidgetWindow::centered(size);
  options.client_decorations = true;
  return options;
}

}  // namespace ulvo_components::shell::testing
