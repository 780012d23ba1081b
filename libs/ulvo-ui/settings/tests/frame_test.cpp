#include "libs/ulvo-ui/settings/frame.h"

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
  FrameFixture() { testing::ShellFixture::install_globals(harness.app()); }

  std::filesystem::path file() { return *ulvo_platform::settings::app_settings_file(kApp); }
  void store(const std::string& window) {
    ulvo_test::write_file(file(), "{\"version\": 1, \"window\": " + window + "}");
  }
  Json stored() { return *ulvo_platform::settings::load_settings(file()); }
  std::vector<std::string> writes(const ulvo_test::LogCapture& log) {
    std::vector<std::string> out;
    for (const auto& message : log.messages("ulvo_platform::settings"))
      if (message.starts_with("settings: window saved")) out.push_back(message);
    return out;
  }
  ulvo_gui::Window& tracked_window() {
    return ulvo_gui::testing::open_fn(harness, [](ulvo_gui::Window& window, ulvo_gui::App& app) {
      return ulvo_gui::AnyElement(ulvo_gui::div());
    });
  }
  void move_to(ulvo_gui::Window& window, float x) {
    ulvo_gui::report_window_bounds(window, WindowBounds::at({{x, 40}, {700, 500}}));
  }

  ulvo_gui::testing::WindowHarness harness;
};

TEST(SavedWindowPlace, TheMaximisedExampleOpensMaximisedWithItsRestoreRectangle) {
  FrameFixture f;
  // The offscreen display covers the point (700, 450), the rectangle's centre.
  ASSERT_TRUE(ulvo_gui::displays(f.harness.app()).front().contains({700, 450}));
  f.store(R"({"mode": "maximized", "x": 100, "y": 50, "width": 1200, "height": 800})");
  auto place = saved_window_place(kApp, f.harness.app());
  ASSERT_TRUE(place);
  EXPECT_EQ(place->mode, WindowPlace::Mode::Maximized);
  EXPECT_EQ(place->width, 1200);
  auto bounds = place_bounds(*place);
  EXPECT_EQ(bounds.state, WindowBounds::State::Maximized);
  EXPECT_EQ(bounds.size, (ulvo_gui::Size{1200, 800}));
}

TEST(SavedWindowPlace, ACentreOnNoDisplayIsTheDefaultPlaceAndUnlogged) {
  FrameFixture f;
  ulvo_test::LogCapture log;
  f.store(R"({"mode": "windowed", "x": 90000, "y": 90000, "width": 800, "height": 600})");
  EXPECT_FALSE(saved_window_place(kApp, f.harness.app()));
  EXPECT_TRUE(log.messages(kLogTarget).empty());
}

TEST(SavedWindowPlace, AMissingModeReadsAsWindowed) {
  FrameFixture f;
  f.store(R"({"x": 10, "y": 20, "width": 300, "height": 200})");
  auto place = saved_window_place(kApp, f.harness.app());
  ASSERT_TRUE(place);
  EXPECT_EQ(*place, (WindowPlace{WindowPlace::Mode::Windowed, 10, 20, 300, 200}));
}

TEST(SavedWindowPlace, BadValuesAreOneErrorLineAndTheDefaultPlace) {
  const std::vector<std::string> values{R"({"mode":"tiled","x":0,"y":0,"width":300,"height":200})",
                                        R"({"mode":"windowed","x":0,"y":0,"width":300})",
                                        R"({"mode":"windowed","x":"0","y":0,"width":300,"height":200})", "null"};
  for (const std::string& value : values) {
    FrameFixture f;
    ulvo_test::LogCapture log;
    f.store(value);
    EXPECT_FALSE(saved_window_place(kApp, f.harness.app()));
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
  for (int i = 0; i < 5; ++i) {
    f.move_to(window, 10.0f * static_cast<float>(i + 1));
    f.harness.advance_ms(90);
  }
  f.harness.advance_ms(500);
  f.harness.run_until_idle();
  EXPECT_EQ(f.writes(log).size(), 1u);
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
  ulvo_gui::report_window_bounds(window, ulvo_gui::restorable(WindowBounds::State::Maximized, {{5, 6}, {700, 500}}));
  f.harness.advance_ms(100);
  f.harness.app().quit();
  EXPECT_EQ(f.stored()["window"]["mode"], "maximized");
  EXPECT_EQ(f.stored()["window"]["x"], 5.0);
}

TEST(WindowPlaceTracking, AWindowNeverMovedWritesNothing) {
  FrameFixture f;
  auto& window = f.tracked_window();
  track_window_place(kApp, window, f.harness.app());
  f.harness.advance_ms(1000);
  f.harness.app().quit();
  EXPECT_FALSE(std::filesystem::exists(f.file()));
}

}  // namespace
}  // namespace ulvo_ui::settings::frame
