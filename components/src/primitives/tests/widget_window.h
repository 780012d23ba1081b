#pragma once
// A window for widget tests: the component library made ready (embedded assets, fonts, theme,
// key maps), a view built by a function on every frame, simulated input, colour probes and the
// rendered picture saved under the build folder ("widget-images/NAME.png", beside the tests).
//
//   WidgetWindow w([](Window&, App&) { return AnyElement(Button::new_("save", "Save")); });
//   w.input.click("save");
//   w.save("button");

#include <QColor>
#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "components/src/actions.h"
#include "components/src/init.h"
#include "components/src/theme.h"
#include "libs/ulvo-gui/testing/simulated_input.h"
#include "libs/ulvo-gui/testing/window_harness.h"
#include "libs/ulvo-gui/tests/window_fixture.h"

namespace ulvo_components::testing {

using Build = std::function<ulvo_gui::AnyElement(ulvo_gui::Window&, ulvo_gui::App&)>;

inline QColor to_qcolor(ulvo_gui::Hsla color) {
  auto c = color.to_rgba();
  return QColor::fromRgbF(c.r, c.g, c.b, c.a);
}

// Channels within `tolerance` of each other (0..255), alpha ignored.
inline bool near_color(QColor a, QColor b, int tolerance = 4) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

// The primitives of type P (paths, icons, glyph runs…) that the window's last frame painted.
template <class P>
std::vector<P> painted(ulvo_gui::Window& window) {
  std::vector<P> out;
  for (const auto& primitive : window.scene().primitives)
    if (auto* p = std::get_if<P>(&primitive.shape)) out.push_back(*p);
  return out;
}

class WidgetWindow {
 public:
  explicit WidgetWindow(Build build, ulvo_gui::Size size = {400, 300}, std::function<void(ulvo_gui::App&)> before = {})
      : input(harness) {
    actions::declare_actions();
    ulvo_gui::set_asset_source(harness.app(), std::make_shared<Assets>());
    auto status = components_init(harness.app());
    EXPECT_TRUE(status.ok()) << status.error().chain();
    if (before) before(harness.app());
    ulvo_gui::testing::open_fn(harness, std::move(build), size, &view);
  }

  ulvo_gui::App& app() { return harness.app(); }
  ulvo_gui::Window& window() { return harness.window(); }
  const theme::Theme& theme() { return app().global<theme::Theme>(); }
  const theme::palette::Palette& palette() { return theme().palette; }

  // Changes the theme and draws the frames that follow.
  void set_theme(const std::function<void(theme::Theme&)>& change) {
    app().update_global<theme::Theme>([&](theme::Theme& theme, ulvo_gui::App&) { change(theme); });
    redraw();
  }
  // Builds the view again (as an owner's notify would) and draws.
  void redraw() {
    view.update(app(), [](ulvo_gui::testing::FnView& v, ulvo_gui::Context<ulvo_gui::testing::FnView>& cx) {
      ++v.version;
      cx.notify();
    });
    harness.run_until_idle();
  }
  ulvo_gui::Bounds bounds(ulvo_gui::ElementId id) {
    auto found = harness.bounds(id);
    EXPECT_TRUE(found.has_value());
    return found.value_or(ulvo_gui::Bounds{});
  }
  QColor pixel(ulvo_gui::Point at) {
    return harness.render().pixelColor(static_cast<int>(at.x), static_cast<int>(at.y));
  }
  // Renders the last frame into widget-images/NAME.png and answers the picture.
  QImage save(const std::string& name) {
    QImage image = harness.render();
    QDir().mkpath("widget-images");
    image.save(QString::fromStdString("widget-images/" + name + ".png"));
    return image;
  }

  ulvo_gui::testing::WindowHarness harness;
  ulvo_gui::testing::SimulatedInput input;
  ulvo_gui::Entity<ulvo_gui::testing::FnView> view;
};

}  // namespace ulvo_components::testing
