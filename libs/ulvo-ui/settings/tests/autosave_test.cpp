/*
 * Takes the autosave setting through start, change and save against a settings file in the
 * fixture's folder, then checks the globals, the log and the file. `set_autosave` only queues its
 * write, so a test calls `run_until_idle` before it looks at the file or at `unsaved`.
 */
#include "libs/ulvo-ui/settings/autosave.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "libs/ulvo-gui/testing/test_app.h"
#include "libs/ulvo-ui/settings.h"
#include "libs/ulvo-ui/tests/shell_fixture.h"
#include "tests/support/log_capture.h"

namespace ulvo_ui::settings::autosave {
namespace {

using ::testing::ElementsAre;

class AutosaveTest : public ::testing::Test, protected ulvo_ui::testing::ShellFixture {
 protected:
  // Set ahead of each `init_autosave`, since the tests look up unreadable and unsaved values in
  // this global.
  AutosaveTest() { app->set_global(Current{}); }
  std::filesystem::path app_file() const { return dir / "data" / "UlvoOffice" / "ulvo-tree" / "settings.json"; }
  nlohmann::json in_file() { return nlohmann::json::parse(ulvo_test::read_file(app_file())); }
  const Current& current() { return app->global<Current>(); }

  ulvo_gui::testing::TestApp app;
};

TEST_F(AutosaveTest, AMissingKeyIsOffAndATextIsUnreadable) {
  // No autosave value has been stored yet, which counts as off and not as an error.
  init_autosave(ulvo_platform::apps::App::UlvoTree, app.app());
  EXPECT_FALSE(app->global<Autosave>().enabled);
  EXPECT_TRUE(current().app_unreadable.empty());

  ulvo_test::write_file(app_file(), R"({"autosave": "yes"})");
  ulvo_test::LogCapture log;
  // A second start reads the file again; the text value falls back to off, and the same message is
  // logged and kept.
  init_autosave(ulvo_platform::apps::App::UlvoTree, app.app());
  EXPECT_FALSE(app->global<Autosave>().enabled);
  EXPECT_THAT(log.messages(kLogTarget), ElementsAre("settings: autosave unreadable: settings: autosave cannot be \"yes\""));
  EXPECT_EQ(current().app_unreadable.at("autosave"), "settings: autosave cannot be \"yes\"");
}

TEST_F(AutosaveTest, OnOffOnInQuickSuccessionWritesOnlyTheLastValue) {
  ulvo_test::write_file(app_file(), R"({"autosave": true, "git": ""})");
  init_autosave(ulvo_platform::apps::App::UlvoTree, app.app());
  EXPECT_TRUE(app->global<Autosave>().enabled);
  ulvo_test::LogCapture log;
  // All four calls come before the queue runs. They end on the value the file already holds, so
  // the single write also shows that returning to it does not cancel the save.
  set_autosave(false, app.app());
  set_autosave(true, app.app());
  set_autosave(false, app.app());
  set_autosave(true, app.app());
  app.run_until_idle();
  // The unrelated "git" key survives the write, which adds "version".
  EXPECT_EQ(in_file(), nlohmann::json::parse(R"({"autosave": true, "git": "", "version": 1})"));
  int saves = 0;
  for (const auto& message : log.messages("ulvo_platform::settings")) saves += message.starts_with("settings: autosave saved");
  EXPECT_EQ(saves, 1);
  // The revision counts every call, the overtaken ones included.
  EXPECT_EQ(app->global<Autosave>().revision, 4u);
}

TEST_F(AutosaveTest, AFailedWriteIsShownUntilALaterWriteSucceeds) {
  init_autosave(ulvo_platform::apps::App::UlvoTree, app.app());
  // Broken only after the start, so the failure belongs to the save.
  ulvo_test::write_file(app_file(), "{not json");
  ulvo_test::LogCapture log;
  set_autosave(true, app.app());
  app.run_until_idle();
  ASSERT_EQ(current().unsaved.count("autosave"), 1u);
  EXPECT_EQ(log.messages(kLogTarget).size(), 1u);

  ulvo_test::write_file(app_file(), "{}");
  set_autosave(false, app.app());
  app.run_until_idle();
  EXPECT_EQ(current().unsaved.count("autosave"), 0u);
  EXPECT_EQ(in_file().at("autosave"), false);
}

}  // namespace
}  // namespace ulvo_ui::settings::autosave
