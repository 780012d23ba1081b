// A window knows whether it is the active one and redraws when that changes.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QWindow>

#include <vector>

#include "libs/ulvo-gui/tests/window_fixture.h"
#include "libs/ulvo-gui/window_surface.h"

namespace ulvo_gui {
namespace {

// The view's build function logs `active()` each time it runs, so `drawn` holds both how many
// builds there were and the state each one saw.
TEST(WindowActivationTest, AnInactiveWindowAndAnActiveOneAgainRedrawWithTheStateRead) {
  testing::WindowHarness harness;
  std::vector<bool> drawn;
  auto& window = testing::open_fn(harness, [&](Window& w, App&) {
    drawn.push_back(w.active());
    return AnyElement(div().size(px(10)));
  }, {100, 100});
  harness.run_until_idle();
  // `back()` is read below, which needs at least one entry.
  ASSERT_FALSE(drawn.empty());

  // The window system activates another window, then this one again.
  QWindow other;
  other.resize(50, 50);
  other.show();
  other.requestActivate();
  // Qt's pending events are handled before the harness runs, so that the frames it draws see the
  // new activation.
  QGuiApplication::processEvents();
  harness.run_until_idle();
  EXPECT_FALSE(window.active());
  EXPECT_FALSE(drawn.back());

  window.surface().platform_window()->requestActivate();
  QGuiApplication::processEvents();
  harness.run_until_idle();
  EXPECT_TRUE(window.active());
  EXPECT_TRUE(drawn.back());

  // An unchanged state draws nothing.
  std::size_t frames = drawn.size();
  window.set_active(true);
  harness.run_until_idle();
  EXPECT_EQ(drawn.size(), frames);
  // The window was active until here, so this is a real change and costs one more build.
  window.set_active(false);
  harness.run_until_idle();
  EXPECT_EQ(drawn.size(), frames + 1);
  EXPECT_FALSE(drawn.back());
}

}  // namespace
}  // namespace ulvo_gui

namespace ulvo_gui {
namespace {

TEST(WindowActivationTest, ObserversHearEachChangeOnceWithTheNewStateAndNothingAfterTheirEnd) {
  testing::WindowHarness harness;
  auto& window = testing::open_fn(harness, [](Window&, App&) { return AnyElement(div().size(px(10))); }, {100, 100});
  harness.run_until_idle();
  // A known start: whatever state the window opened in, the first `true` below is a change, and
  // this call comes too early to be heard.
  window.set_active(false);
  std::vector<bool> heard;
  auto observed = window.on_active_change([&](Window& changed) { heard.push_back(changed.active()); });

  // Three calls but two changes, as the second `true` repeats the first. The check follows with no
  // idle run between, so observers must be called within `set_active`.
  window.set_active(true);
  window.set_active(true);
  window.set_active(false);
  EXPECT_EQ(heard, (std::vector<bool>{true, false}));

  observed.reset();
  // The window is inactive here, so this is a change an observer would hear; the count stays 2
  // because the observation has ended.
  window.set_active(true);
  EXPECT_EQ(heard.size(), 2u);
}

TEST(WindowActivationTest, ActivatingByIdReachesOpenWindowsOnly) {
  testing::WindowHarness harness;
  auto& window = testing::open_fn(harness, [](Window&, App&) { return AnyElement(div().size(px(10))); }, {100, 100});
  const WindowId id = window.id();
  ASSERT_TRUE(activate_window(harness.app(), id).ok());
  // One request counts as one: opening the window added none.
  EXPECT_EQ(window_activations(harness.app(), id), 1u);

  window.close();
  harness.run_until_idle();
  auto closed = activate_window(harness.app(), id);
  ASSERT_FALSE(closed.ok());
  EXPECT_EQ(closed.error().text(), "window not found");
}

}  // namespace
}  // namespace ulvo_gui
