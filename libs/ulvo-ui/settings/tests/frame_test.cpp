/*
 * Covers both directions of a window's place: a stored "window" value read back and fitted to a
 * display, and a tracked window's changes written to the file. The reading tests put JSON in the
 * file with `store` and call `saved_window_place`; the tracking tests report new bounds to an
 * offscreen window and move the harness clock by hand, so the save delay passes without real
 * waiting.
 */
#include "libs/ulvo-ui/settings/frame.h"

#include <algorithm>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "libs/ulvo-gui/testing/window_harness.h"
#include "libs/ulvo-gui/tests/window_fixture.h"
#include "libs/ulvo-gui/window_bounds.h"
#include "libs/ulvo-platform/settings.h"
#include "libs/ulvo-ui/tests/shell_fixture.h"
#include "tests/support/log_capture.h"

namespace ulvo_ui::settings::frame {
namespace {

using ::testing::ElementsAre;
using Json = nlohmann::ordered_json;
using ulvo_gui::WindowBounds;
constexpr App kApp = App::UlvoTree;

struct FrameFixture : testing::ShellFixture {
  // The globals must be there before a place is read, since a bad value is recorded in `Current`.
  FrameFixture() { testing::ShellFixture::install_globals(harness.app()); }

  std::filesystem::path file() { return *ulvo_platform::settings::app_settings_file(kApp); }
  // `window` is pasted in as raw JSON, so a test can store a wrong type or null as easily as an
  // object.
  void store(const std::string& window) {
    ulvo_test::write_file(file(), "{\"version\": 1, \"window\": " + window + "}");
  }
  // Dereferences the result unchecked, so call it only once the file is expected to exist.
  Json stored() { return *ulvo_platform::settings::load_settings(file()); }
  // Writes are counted by their log lines, because the file shows only the last one.
  std::vector<std::string> writes(const ulvo_test::LogCapture& log) {
    std::vector<std::string> out;
    for (const auto& message : log.messages("ulvo_platform::settings"))
      if (message.starts_with("settings: window saved")) out.push_back(message);
    return out;
  }
  ulvo_gui::Window& tracked_window() {
    return ulvo_gui::testing::open_fn(harness, [](ulvo_gui::Window&, ulvo_gui::App&) {
      return ulvo_gui::AnyElement(ulvo_gui::div());
    });
  }
  // Only `x` varies; the fixed 40, 700 and 500 return in the JSON the tests expect.
  void move_to(ulvo_gui::Window& window, float x) {
    ulvo_gui::report_window_bounds(window, WindowBounds::at({{x, 40}, {700, 500}}));
  }

  ulvo_gui::testing::WindowHarness harness;
};

TEST(SavedWindowPlace, TheMaximisedExampleOpensMaximisedWithItsRestoreRectangle) {
  FrameFixture f;
  // The offscreen display covers the point (700, 450), the rectangle's centre.
  const ulvo_gui::Display display = ulvo_gui::displays(f.harness.app()).front();
  // The centre is 100 + 1200 / 2 = 700 and 50 + 800 / 2 = 450. On a display without that point the
  // place would be refused, and the checks below would mean nothing.
  ASSERT_TRUE(display.bounds.contains({700, 450}));
  f.store(R"({"mode": "maximized", "x": 100, "y": 50, "width": 1200, "height": 800})");
  auto place = saved_window_place(kApp, f.harness.app(), {});
  ASSERT_TRUE(place);
  EXPECT_EQ(place->mode, WindowPlace::Mode::Maximized);
  // The restore rectangle, cut to the work area where that is smaller than it.
  const ulvo_gui::Size restore{std::min(1200.0f, display.work_area.size.width),
                               std::min(800.0f, display.work_area.size.height)};
  EXPECT_EQ(place->width, restore.width);
  auto bounds = place_bounds(*place);
  EXPECT_EQ(bounds.state, WindowBounds::State::Maximized);
  // The bounds carry the size to return to, even though the window opens maximised.
  EXPECT_EQ(bounds.size, restore);
}

TEST(SavedWindowPlace, ACentreOnNoDisplayIsTheDefaultPlaceAndUnlogged) {
  FrameFixture f;
  ulvo_test::LogCapture log;
  f.store(R"({"mode": "windowed", "x": 90000, "y": 90000, "width": 800, "height": 600})");
  // The centre, (90400, 90300), is far outside the display. A display that has gone is an ordinary
  // case, hence no log line.
  EXPECT_FALSE(saved_window_place(kApp, f.harness.app(), {}));
  EXPECT_TRUE(log.messages(kLogTarget).empty());
}

// Only the mode may be left out; a missing height is an error in the bad values test. The empty
// minimum lets 300 by 200 through as stored.
TEST(SavedWindowPlace, AMissingModeReadsAsWindowed) {
  FrameFixture f;
  f.store(R"({"x": 10, "y": 20, "width": 300, "height": 200})");
  auto place = saved_window_place(kApp, f.harness.app(), {});
  ASSERT_TRUE(place);
  EXPECT_EQ(*place, (WindowPlace{WindowPlace::Mode::Windowed, 10, 20, 300, 200}));
}

// Places a larger display, a hand or a fault left: each comes back inside the work area, never
// below the minimum size, and one that fits already comes back as it was.
TEST(SavedWindowPlace, TheRectangleIsFittedIntoTheWorkAreaAndKeptToTheMinimumSize) {
  using Mode = WindowPlace::Mode;
  const ulvo_gui::Bounds area{{0, 30}, {1920, 1050}};
  const ulvo_gui::Size minimum{640, 420};
  struct Case {
    const char* what;
    WindowPlace stored;
    WindowPlace fitted;
  };
  for (const Case& c : {
           // The very wide case is cut to 1920 and so starts at 0; its height of 1000 fits, but
           // the bottom edge at 1080 pulls `y` from 100 up to 1080 - 1000 = 80. Past the right
           // edge, the size stays and the corner moves to 1920 - 800 = 1120 and 1080 - 600 = 480.
           // One pixel grows to the minimum where it stands, as 500 + 640 is still inside.
           Case{"fits already", {Mode::Windowed, 100, 100, 1100, 720}, {Mode::Windowed, 100, 100, 1100, 720}},
           Case{"huge, centred", {Mode::Windowed, -49040, -49475, 100000, 100000}, {Mode::Windowed, 0, 30, 1920, 1050}},
           Case{"very wide", {Mode::Windowed, -19040, 100, 40000, 1000}, {Mode::Windowed, 0, 80, 1920, 1000}},
           Case{"one pixel", {Mode::Windowed, 500, 500, 1, 1}, {Mode::Windowed, 500, 500, 640, 420}},
           Case{"past the right edge", {Mode::Maximized, 1500, 900, 800, 600}, {Mode::Maximized, 1120, 480, 800, 600}},
           Case{"negative size", {Mode::Windowed, 10, 40, -300, -200}, {Mode::Windowed, 10, 40, 640, 420}},
       }) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(fit_window_place(c.stored, area, minimum), c.fitted);
  }
  // A work area smaller than the minimum: the minimum wins, from the area's corner.
  EXPECT_EQ(fit_window_place({Mode::Windowed, 50, 50, 2000, 2000}, {{0, 0}, {600, 400}}, minimum),
            (WindowPlace{Mode::Windowed, 0, 0, 640, 420}));

  // Read back from the file, on the test's display.
  FrameFixture f;
  const ulvo_gui::Bounds work = ulvo_gui::displays(f.harness.app()).front().work_area;
  // Centring the stored rectangle here keeps it from being refused, whatever size the test's
  // display has.
  const ulvo_gui::Point centre = work.center();
  // The corner lies half of 100000 before the centre on each axis. Doubled braces are `fmt`'s
  // escape for literal ones.
  f.store(fmt::format(R"({{"mode": "windowed", "x": {}, "y": {}, "width": 100000, "height": 100000}})",
                      centre.x - 50000, centre.y - 50000));
  auto place = saved_window_place(kApp, f.harness.app(), minimum);
  ASSERT_TRUE(place);
  EXPECT_EQ(*place, fit_window_place({Mode::Windowed, centre.x - 50000, centre.y - 50000, 100000, 100000}, work, minimum));
  EXPECT_LE(place->width, std::max(work.size.width, minimum.width));
}

TEST(SavedWindowPlace, BadValuesAreOneErrorLineAndTheDefaultPlace) {
  // In turn an unknown mode, a missing height, a number given as text and no object at all. They
  // are written without spaces because the error repeats the value as compact JSON in its stored
  // key order.
  const std::vector<std::string> values{R"({"mode":"tiled","x":0,"y":0,"width":300,"height":200})",
                                        R"({"mode":"windowed","x":0,"y":0,"width":300})",
                                        R"({"mode":"windowed","x":"0","y":0,"width":300,"height":200})", "null"};
  for (const std::string& value : values) {
    // A new fixture for each value starts with an empty `Current` and a fresh file.
    FrameFixture f;
    ulvo_test::LogCapture log;
    f.store(value);
    EXPECT_FALSE(saved_window_place(kApp, f.harness.app(), {}));
    const std::string text = "the window place cannot be " + value;
    EXPECT_THAT(log.messages(kLogTarget), ElementsAre("settings: the window place is unreadable: " + text));
    EXPECT_EQ(f.harness.app().global<Current>().app_unreadable.at("window"), text);
  }
}

TEST(WindowPlaceTracking, FiveMovesInHalfASecondAreOneWriteOfTheLastPlace) {
  FrameFixture f;
  ulvo_test::LogCapture log;
  auto& window = f.tracked_window();
  track_window_place(kApp, window, f.harness.app());
  // The moves fall at 0, 90, 180, 270 and 360 ms, each within the delay of the one before, so no
  // pause is long enough for a write.
  for (int i = 0; i < 5; ++i) {
    f.move_to(window, 10.0f * static_cast<float>(i + 1));
    f.harness.advance_ms(90);
  }
  // The clock stood at 450 ms, so this reaches 950, which is 590 ms after the last move and past
  // the 500 ms delay.
  f.harness.advance_ms(500);
  f.harness.run_until_idle();
  EXPECT_EQ(f.writes(log).size(), 1u);
  // `x` is that of the fifth move, 10 * 5.
  EXPECT_EQ(f.stored()["window"], Json::parse(R"({"mode":"windowed","x":50.0,"y":40.0,"width":700.0,"height":500.0})"));

  // Nothing changed since: quitting writes nothing more.
  f.harness.app().quit();
  EXPECT_EQ(f.writes(log).size(), 1u);
}

TEST(WindowPlaceTracking, QuittingSoonAfterAMoveStillWrites) {
  FrameFixture f;
  ulvo_test::LogCapture log;
  auto& window = f.tracked_window();
  track_window_place(kApp, window, f.harness.app());
  // A maximised window reports the rectangle it returns to, and that is what gets stored, with `x`
  // as 5.
  ulvo_gui::report_window_bounds(window, ulvo_gui::restorable(WindowBounds::State::Maximized, {{5, 6}, {700, 500}}));
  f.harness.advance_ms(100);
  // Only 100 of the 500 ms have passed, so the delayed save is not yet due and the write has to
  // come from the quit hook.
  f.harness.app().quit();
  EXPECT_EQ(f.stored()["window"]["mode"], "maximized");
  EXPECT_EQ(f.stored()["window"]["x"], 5.0);
}

TEST(WindowPlaceTracking, AWindowNeverMovedWritesNothing) {
  FrameFixture f;
  auto& window = f.tracked_window();
  track_window_place(kApp, window, f.harness.app());
  // Twice the save delay: neither the timer nor the quit may write while the window has reported
  // no change, and the file is not even created.
  f.harness.advance_ms(1000);
  f.harness.app().quit();
  EXPECT_FALSE(std::filesystem::exists(f.file()));
}

}  // namespace
}  // namespace ulvo_ui::settings::frame
