#pragma once
// A harness window for the library's widget tests: the library initialised (embedded assets,
// fonts, theme, key maps), a root that a test function builds on every frame, simulated input,
// colour probes, the primitives a frame painted, and the frame saved as a PNG under the build
// folder's renders (ULVO_TEST_RENDERS, defined for every test executable that uses this window).
//
//   WidgetWindow w([](Window&, App&) { return AnyElement(Button::new_("save", "Save")); });
//   w.input.click("save");
//   QImage image = w.save("button");
//
// Built with a size, the widget is the window's whole root; built with window options, a plain
// page in the theme's background and font lies under it.

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "components/src/actions.h"
#include "components/src/init.h"
#include "components/src/theme.h"
#include "libs/ulvo-gui/accessibility.h"
#include "libs/ulvo-gui/testing/simulated_input.h"
#include "libs/ulvo-gui/testing/window_harness.h"
#include "libs/ulvo-gui/tests/window_fixture.h"

namespace ulvo_components::testing {

using Build = std::function<ulvo_gui::AnyElement(ulvo_gui::Window&, ulvo_gui::App&)>;

class WidgetWindow {
  // The component actions are declared before the harness makes the app, which takes the
  // declared list when it is made.
  struct DeclaredActions {
    DeclaredActions() { actions::declare_actions(); }
  } declared_;

 public:
  using Build = testing::Build;

  // The widget alone as the root of a window of `size`; `before` runs on the app once the
  // library is ready and before the window opens. With `patience`, what the first frame starts in
  // the background is waited for only that long (see TestApp::set_background_patience).
  explicit WidgetWindow(Build build, ulvo_gui::Size size = {400, 300}, std::function<void(ulvo_gui::App&)> before = {},
                        std::optional<std::chrono::milliseconds> patience = std::nullopt)
      : input(harness) {
    init();
    if (before) before(harness.app());
    harness.test_app().set_background_patience(patience);
    ulvo_gui::testing::open_fn(harness, std::move(build), size, &view);
  }
  // With window options of the test's own (client decorations). Without `page` nothing is drawn
  // under the widget, as under the transparent band of a window that draws its own frame.
  WidgetWindow(Build build, ulvo_gui::WindowOptions options, bool page = true) : input(harness) {
    init();
    // A plain page under every widget, in the theme's background and font.
    auto root = [build = std::move(build), page](ulvo_gui::Window& window, ulvo_gui::App& app) {
      const auto& theme = app.global<theme::Theme>();
      auto under = ulvo_gui::div().size_full().text_color(theme.palette.fg).font_family(theme.ui_font);
      if (page) under = std::move(under).bg(theme.palette.bg);
      return ulvo_gui::AnyElement(std::move(under).child(build(window, app)));
    };
    harness.open(std::move(options), [this, root = std::move(root)](ulvo_gui::Window&, ulvo_gui::App& app) {
      view = app.new_entity<ulvo_gui::testing::FnView>(ulvo_gui::testing::FnView{root});
      return ulvo_gui::AnyView(view);
    });
  }

  static ulvo_gui::WindowOptions centered(ulvo_gui::Size size) {
    ulvo_gui::WindowOptions options;
    options.bounds = ulvo_gui::WindowBounds::centered(size);
    return options;
  }

  ulvo_gui::App& app() { return harness.app(); }
  ulvo_gui::Window& window() { return harness.window(); }
  const theme::Theme& theme() { return app().global<theme::Theme>(); }
  const theme::palette::Palette& palette() { return theme().palette; }
  ulvo_gui::Bounds bounds(ulvo_gui::ElementId id) {
    auto found = harness.bounds(id);
    if (!found) ADD_FAILURE() << "no element with that id was drawn";
    return found.value_or(ulvo_gui::Bounds{});
  }
  // Builds the view again (as an owner's notify would, after the test changed what the builder
  // reads) and draws.
  void redraw() {
    view.update(app(), [](ulvo_gui::testing::FnView& v, ulvo_gui::Context<ulvo_gui::testing::FnView>& cx) {
      ++v.version;
      cx.notify();
    });
    harness.run_until_idle();
  }
  // Changes the theme, refreshes the windows and draws the frames that follow.
  void set_theme(const std::function<void(theme::Theme&)>& change) {
    app().update_global<theme::Theme>([&](theme::Theme& t, ulvo_gui::App&) { change(t); });
    app().refresh_windows();
    redraw();
  }

  // The pixel at a point of a fresh render of the window.
  QColor pixel(ulvo_gui::Point at) {
    return harness.render().pixelColor(static_cast<int>(at.x), static_cast<int>(at.y));
  }
  // The frame as an image, also saved as `name`.png in the build folder's renders.
  QImage save(const std::string& name) {
    QImage image = harness.render();
    std::filesystem::path folder = ULVO_TEST_RENDERS;
    std::filesystem::create_directories(folder);
    if (!image.save(QString::fromStdString((folder / (name + ".png")).string())))
      ADD_FAILURE() << "could not save the render " << name;
    return image;
  }

  // The accessible node whose name is `name`, or none.
  const ulvo_gui::AccessibleNode* accessible_named(std::string_view name) {
    for (const auto& node : ulvo_gui::accessibility_tree(window()))
      if (node.properties.name == name) return &node;
    return nullptr;
  }

  ulvo_gui::testing::WindowHarness harness;
  ulvo_gui::Entity<ulvo_gui::testing::FnView> view;
  ulvo_gui::testing::SimulatedInput input;

 private:
  void init() {
    ulvo_gui::set_asset_source(harness.app(), std::make_shared<Assets>());
    auto status = components_init(harness.app());
    if (!status.ok()) ADD_FAILURE() << status.error().chain();
  }
};

// A theme colour as Qt's, without its alpha.
inline QColor rgb(theme::palette::Color color) {
  auto c = color.to_rgba();
  return QColor::fromRgbF(c.r, c.g, c.b);
}
// A colour as Qt's, with its alpha.
inline QColor to_qcolor(ulvo_gui::Hsla color) {
  auto c = color.to_rgba();
  return QColor::fromRgbF(c.r, c.g, c.b, c.a);
}

// Whether two colours are within `tolerance` (0..255) on every channel, alpha ignored.
inline bool near(QColor a, QColor b, int tolerance = 3) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}
inline bool near_color(QColor a, QColor b, int tolerance = 4) { return near(a, b, tolerance); }

// The pixel at a point of an image of the window.
inline QColor pixel(const QImage& image, ulvo_gui::Point at) {
  return image.pixelColor(static_cast<int>(at.x), static_cast<int>(at.y));
}

// The primitives of type P (paths, icons, glyph runs…) that the window's last frame painted.
template <class P>
std::vector<P> painted(ulvo_gui::Window& window) {
  std::vector<P> out;
  for (const auto& primitive : window.scene().primitives)
    if (auto* p = std::get_if<P>(&primitive.shape)) out.push_back(*p);
  return out;
}

}  // namespace ulvo_components::testing
