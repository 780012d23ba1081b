// A window tells where it stands, with the rectangle a maximised window returns to, and who
// observes it hears of each change once.
#include "libs/ulvo-gui/window_bounds.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QWindow>

#include "libs/ulvo-gui/tests/window_fixture.h"
#include "libs/ulvo-gui/window_surface.h"

namespace ulvo_gui {
namespace {

Window& open_at(testing::WindowHarness& harness, WindowBounds bounds) {
  WindowOptions options;
  options.bounds = bounds;
  return harness.open(options, [](Window&, App& app) {
    return AnyView(app.new_entity<testing::FnView>(testing::FnView{[](Window&, App&) { return AnyElement(div()); }}));
  });
}

TEST(WindowBoundsTest, AMaximisedWindowKeepsTheRectangleItReturnsTo) {
  testing::WindowHarness harness;
  const Bounds restore{{100, 50}, {600, 400}};
  Window& window = open_at(harness, restorable(WindowBounds::State::Maximized, restore));
  WindowBounds now = window_bounds(window);
  EXPECT_EQ(now.state, WindowBounds::State::Maximized);
  EXPECT_EQ(now.origin, restore.origin);
  EXPECT_EQ(now.size, restore.size);
}

TEST(WindowBoundsTest, ObserversHearOfEachChangeOnce) {
  testing::WindowHarness harness;
  Window& window = open_at(harness, WindowBounds::at({{10, 20}, {300, 200}}));
  std::vector<WindowBounds> heard;
  auto observed = observe_window_bounds(window, [&](Window& w, App&) { heard.push_back(window_bounds(w)); });

  // The window system moves it.
  window.surface().platform_window()->setGeometry(QRect(40, 30, 300, 200));
  QGuiApplication::processEvents();
  ASSERT_FALSE(heard.empty());
  EXPECT_EQ(heard.back().state, WindowBounds::State::Windowed);
  EXPECT_EQ(heard.back().origin, (Point{40, 30}));
  EXPECT_EQ(heard.back().size, (Size{300, 200}));
  const std::size_t after_move = heard.size();

  // The same place again is no change; a maximise keeps the windowed rectangle.
  report_window_bounds(window, WindowBounds::at({{40, 30}, {300, 200}}));
  EXPECT_EQ(heard.size(), after_move);
  report_window_bounds(window, restorable(WindowBounds::State::Maximized, {{40, 30}, {300, 200}}));
  EXPECT_EQ(heard.size(), after_move + 1);

  observed.reset();
  report_window_bounds(window, WindowBounds::at({{0, 0}, {300, 200}}));
  EXPECT_EQ(heard.size(), after_move + 1);
}

// The title the window system shows follows the window's, and an unchanged one is not set again.
TEST(WindowTitleTest, TheWindowSystemsTitleFollowsTheWindows) {
  testing::WindowHarness harness;
  Window& window = open_at(harness, WindowBounds::at({{10, 20}, {300, 200}}));
  QWindow* platform = window.surface().platform_window();
  ASSERT_NE(platform, nullptr);
  EXPECT_EQ(platform->title().toStdString(), "test");
  window.set_title("repo-one");
  EXPECT_EQ(platform->title().toStdString(), "repo-one");
  EXPECT_EQ(window.options().title, "repo-one");
  platform->setTitle("changed elsewhere");
  window.set_title("repo-one");
  EXPECT_EQ(platform->title().toStdString(), "changed elsewhere") << "the same title is not set again";
}

TEST(WindowBoundsTest, DisplaysHaveBounds) {
  testing::WindowHarness harness;
  auto screens = displays(harness.app());
  ASSERT_FALSE(screens.empty());
  EXPECT_FALSE(screens.front().bounds.empty());
  // The work area lies within the display.
  EXPECT_EQ(screens.front().bounds.intersect(screens.front().work_area), screens.front().work_area);
}

}  // namespace
}  // namespace ulvo_gui
