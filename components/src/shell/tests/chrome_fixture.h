#pragma once
// Shared by the window chrome tests: the library made ready in an offscreen app, windows showing
// a function of the window and app (with the test's own window options), pixel probes in palette
// colours, and the screenshots each widget family saves under the build folder.

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "components/src/init.h"
#include "libs/ulvo-gui/decorations.h"
#include "components/src/theme.h"
#include "libs/ulvo-gui/testing/window_harness.h"
#include "libs/ulvo-gui/tests/window_fixture.h"

namespace ulvo_components::shell::testing {

inline void init_library(ulvo_gui::App& app) {
  ulvo_gui::set_asset_source(app, std::make_shared<Assets>());
  auto status = components_init(app);
  ASSERT_TRUE(status.ok()) << status.error().chain();
}

// The element `build` makes fills the window, in the theme's interface font.
inline ulvo_gui::Window& open_view(ulvo_gui::testing::WindowHarness& harness, ulvo_gui::WindowOptions options,
                                   std::function<ulvo_gui::AnyElement(ulvo_gui::Window&, ulvo_gui::App&)> build) {
  auto in_font = [build = std::move(build)](ulvo_gui::Window& window, ulvo_gui::App& app) {
    return ulvo_gui::AnyElement(ulvo_gui::div().size_full().font_family(app.global<theme::Theme>().ui_font).child(build(window, app)));
  };
  return harness.open(std::move(options), [in_font](ulvo_gui::Window&, ulvo_gui::App& app) {
    return ulvo_gui::AnyView(app.new_entity<ulvo_gui::testing::FnView>(ulvo_gui::testing::FnView{in_font}));
  });
}

inline ulvo_gui::WindowOptions sized(ulvo_gui::Size size, bool client_decorations = false) {
  ulvo_gui::WindowOptions options;
  options.bounds = ulvo_gui::WindowBounds::centered(size);
  options.client_decorations = client_decorations;
  return options;
}

// Changes the theme and draws the windows again.
template <class F>
void change_theme(ulvo_gui::testing::WindowHarness& harness, F change) {
  harness.app().update_global<theme::Theme>([&](theme::Theme& theme, ulvo_gui::App&) { change(theme); });
  harness.app().refresh_windows();
  harness.run_until_idle();
}

// Stands for the window system: records what the window asked of it, and answers what a test
// says about the window's state and the controls it offers.
struct RecordingControls final : ulvo_gui::PlatformWindowControls {
  std::vector<std::string> asked;
  bool is_maximized = false;
  ulvo_gui::WindowCapabilities offered;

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
};

// Puts a recorder in place of the window system of `window` and draws the window again.
inline std::shared_ptr<RecordingControls> record_window_system(ulvo_gui::testing::WindowHarness& harness) {
  auto controls = std::make_shared<RecordingControls>();
  ulvo_gui::set_platform_window_controls(harness.window(), controls);
  harness.window().refresh();
  harness.run_until_idle();
  return controls;
}

inline QColor rgb(theme::palette::Color color) {
  auto c = color.to_rgba();
  return QColor::fromRgbF(c.r, c.g, c.b);
}

// Within a few steps of 255 on each channel: antialiasing and colour rounding.
inline bool near(QColor a, QColor b, int tolerance = 4) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

inline QColor pixel(const QImage& image, float x, float y) {
  return image.pixelColor(static_cast<int>(x), static_cast<int>(y));
}

// Saves a screenshot as shots/NAME.png under the build folder, to be looked at.
inline void save_shot(const QImage& image, const std::string& name) {
  std::filesystem::path folder = ULVO_COMPONENTS_SHOTS_DIR;
  std::filesystem::create_directories(folder);
  std::string path = (folder / (name + ".png")).string();
  EXPECT_TRUE(image.save(QString::fromStdString(path))) << path;
}

}  // namespace ulvo_components::shell::testing
