/*
 * Runs the panel widths through their whole life: a settings file is read into the `Panels` global
 * by `init_panels`, changed by `set_panel_width`, written back and read again by a second app.
 * Results are looked for in the global, in the file and in the captured log. A log capture has to
 * be in place before `init_panels`, or the messages of that read are missed.
 */
#include "libs/ulvo-ui/settings/panels.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "libs/ulvo-gui/testing/test_app.h"
#include "libs/ulvo-platform/settings.h"
#include "libs/ulvo-ui/tests/shell_fixture.h"
#include "tests/support/log_capture.h"

namespace ulvo_ui::settings::panels {
namespace {

using ::testing::ElementsAre;
using Json = nlohmann::ordered_json;
constexpr auto kApp = ulvo_platform::apps::App::UlvoTree;

// `app` is a member, so it is already built when the constructor body installs the globals into
// it.
struct PanelsFixture : testing::ShellFixture {
  PanelsFixture() { testing::ShellFixture::install_globals(app.app()); }
  std::filesystem::path file() { return *ulvo_platform::settings::app_settings_file(kApp); }
  const Panels& panels() { return app->default_global<Panels>(); }
  ulvo_gui::testing::TestApp app;
};

TEST(PanelWidths, StoredWidthsAndTheirRefusals) {
  struct Case {
    std::string panels;
    std::optional<float> left, right;
    std::string error;  // empty: read
  };
  // One bad side refuses the whole object: with left 200 and right -3, left comes back empty too.
  // A missing `panels` and a null one both mean no stored widths and log nothing.
  const std::vector<Case> cases{
      {"", std::nullopt, std::nullopt, ""},
      {R"(, "panels": {"left": 300})", 300.0f, std::nullopt, ""},
      {R"(, "panels": null)", std::nullopt, std::nullopt, ""},
      {R"(, "panels": {"left": 0, "right": 400})", std::nullopt, std::nullopt, "settings: panels left cannot be 0"},
      {R"(, "panels": {"left": 200, "right": -3})", std::nullopt, std::nullopt, "settings: panels right cannot be -3"},
      {R"(, "panels": "wide")", std::nullopt, std::nullopt, "settings: panels cannot be \"wide\""},
  };
  for (const auto& c : cases) {
    PanelsFixture f;
    ulvo_test::write_file(f.file(), "{\"version\": 1" + c.panels + "}");
    ulvo_test::LogCapture log;
    init_panels(kApp, f.app.app());
    EXPECT_EQ(f.panels().left, c.left) << c.panels;
    EXPECT_EQ(f.panels().right, c.right) << c.panels;
    if (c.error.empty()) {
      EXPECT_TRUE(log.messages(kLogTarget).empty()) << c.panels;
    } else {
      // `ElementsAre` with one entry also proves that the refusal is logged once, with nothing
      // else beside it.
      EXPECT_THAT(log.messages(kLogTarget), ElementsAre("settings: panel widths unreadable: " + c.error));
      EXPECT_EQ(f.app->global<Current>().app_unreadable.at("panels"), c.error);
    }
  }
}

TEST(PanelWidths, ADragIsOneWriteAndTheWidthsComeBackNextRun) {
  ulvo_test::LogCapture log;
  {
    PanelsFixture f;
    init_panels(kApp, f.app.app());
    // The changes come 100 ms apart, less than the half second a write waits, so each one arrives
    // before the last is saved. The final width is 200 + 19 = 219.
    for (int i = 0; i < 20; ++i) {
      set_panel_width(true, 200.0f + static_cast<float>(i), f.app.app());
      f.app.advance_ms(100);
    }
    f.app.advance_ms(500);
    f.app.run_until_idle();
    auto saves = log.messages("ulvo_platform::settings");
    EXPECT_EQ(std::count_if(saves.begin(), saves.end(), [](auto& m) { return m.starts_with("settings: panels saved"); }),
              1);
    EXPECT_EQ((*ulvo_platform::settings::load_settings(f.file()))["panels"],
              Json::parse(R"({"left": 219.0, "right": null})"));

    // Quitting within half a second of a change writes it at once.
    set_panel_width(false, 333.0f, f.app.app());
    // The file is read straight after `quit()` with no idle run between, so the write must be
    // finished when `quit()` returns.
    f.app.advance_ms(100);
    f.app->quit();
    EXPECT_EQ((*ulvo_platform::settings::load_settings(f.file()))["panels"]["right"], 333.0);

    // The next run of the app reads them back.
    ulvo_gui::testing::TestApp next;
    testing::ShellFixture::install_globals(next.app());
    init_panels(kApp, next.app());
    EXPECT_EQ(next->default_global<Panels>().left, 219.0f);
    EXPECT_EQ(next->default_global<Panels>().right, 333.0f);
  }
}

}  // namespace
}  // namespace ulvo_ui::settings::panels
