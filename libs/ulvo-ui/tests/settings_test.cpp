/*
 * Checks how the suite's settings file and the `Current` global follow each other. `init_settings`
 * loads the file, a change from outside is picked up while the app runs, and `save_shared_setting`
 * writes one key and records a failure in `unsaved`. Tests that need a stored file write it first,
 * then install the globals, then call `init_settings`. Saves finish only as the app runs, so the
 * tests run it to idle before they look at the file or the global.
 */
#include "libs/ulvo-ui/settings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "libs/ulvo-gui/testing/test_app.h"
#include "libs/ulvo-ui/tests/shell_fixture.h"
#include "tests/support/log_capture.h"

namespace ulvo_ui::settings {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ulvo_platform::settings::Appearance;

// `ShellFixture` is a base class, so the temporary home and the environment are in place before
// `app` is built and outlive it.
class SettingsTest : public ::testing::Test, protected testing::ShellFixture {
 protected:
  // Runs the app until `done` holds, a settle of the settings file at a time.
  template <class F>
  bool settle_until(F done) {
    // At most 200 rounds are made: up to 30 seconds of the app's clock, but only about two of real
    // time, before it gives up and returns false.
    return testing::settle_until(app, 150, std::move(done));
  }
  // Keeps just the lines that report a change on disk, so the length of the result says how often
  // one was applied.
  std::vector<std::string> changes(const ulvo_test::LogCapture& log) {
    std::vector<std::string> out;
    for (const auto& message : log.messages(kLogTarget)) {
      if (message == "settings: changed on disk") out.push_back(message);
    }
    return out;
  }

  ulvo_gui::testing::TestApp app;
};

TEST_F(SettingsTest, NoFileGivesTheDefaultsWithoutANotice) {
  ShellFixture::install_globals(app.app());
  init_settings(ulvo_platform::apps::App::UlvoTree, app.app());
  const Current& current = app->global<Current>();
  EXPECT_EQ(current.settings.appearance, Appearance::System);
  EXPECT_TRUE(current.settings.omarchy_sync);
  // A missing file is not a read failure, so no reason is stored.
  EXPECT_FALSE(current.unreadable);
  EXPECT_TRUE(current.unsaved.empty());
}

TEST_F(SettingsTest, AValueOfTheWrongKindMakesTheWholeFileUnreadable) {
  // The appearance is valid and `check_updates` is not: it needs a boolean and holds a string. One
  // bad key is enough to leave the defaults in force for the rest.
  ulvo_test::write_file(suite_file(), R"({"appearance": "dark", "check_updates": "yes"})");
  ulvo_test::LogCapture log;
  ShellFixture::install_globals(app.app());
  init_settings(ulvo_platform::apps::App::UlvoTree, app.app());
  const Current& current = app->global<Current>();
  EXPECT_EQ(current.settings.appearance, Appearance::System);
  ASSERT_TRUE(current.unreadable);
  EXPECT_THAT(*current.unreadable, HasSubstr("check_updates"));
  EXPECT_THAT(log.messages(kLogTarget),
              ElementsAre("settings: unreadable, defaults in force: " + *current.unreadable));
}

// The banner of such a file says changes are not saved: none is, and the refusal names the key.
TEST_F(SettingsTest, WhileOneKeyHasTheWrongKindNoChangeIsWrittenAndTheRefusalSaysWhy) {
  const std::string stored = R"({"appearance": "dark", "check_updates": "yes"})";
  ulvo_test::write_file(suite_file(), stored);
  ShellFixture::install_globals(app.app());
  init_settings(ulvo_platform::apps::App::UlvoTree, app.app());
  app.run_until_idle();
  // The key being saved is fine; the refusal comes from another key in the stored file.
  auto saved = save_shared_setting("motion", "reduce", std::nullopt, app.app());
  app.run_until_idle();
  ASSERT_TRUE(saved.done());
  // The file stays as it was, byte for byte, so a value the user may still want to mend is not
  // lost.
  EXPECT_EQ(ulvo_test::read_file(suite_file()), stored);
  const Current& current = app->global<Current>();
  // The reason is filed under "shared", the common entry for this file, and not under the key that
  // was being saved.
  EXPECT_EQ(current.unsaved.at("shared"), R"(settings: check_updates cannot be "yes")");
  // The refused value is not taken over in memory either.
  EXPECT_EQ(current.settings.motion, ulvo_platform::settings::Motion::System);
}

TEST_F(SettingsTest, AnOutsideChangeIsAppliedOnceWithTheAnimatedThemeChange) {
  ShellFixture::install_globals(app.app());
  init_settings(ulvo_platform::apps::App::UlvoTree, app.app());
  app.run_until_idle();
  ulvo_test::LogCapture log;
  // Another suite application saves through a temporary file and a rename.
  ASSERT_TRUE(ulvo_platform::settings::save_setting(suite_file(), "appearance", "dark").ok());
  // The change is noticed on a watcher's thread, so real time has to pass as well as the app's
  // clock.
  ASSERT_TRUE(settle_until([&] { return app->global<Current>().settings.appearance == Appearance::Dark; }));
  // Replacing a file can raise more than one event; the extra half second would bring a second
  // change line to light.
  app.advance_ms(500);
  app.run_until_idle();
  EXPECT_THAT(changes(log), ElementsAre("settings: changed on disk"));
  // The whole line is compared, and a change without animation would end in ", at once".
  EXPECT_THAT(log.messages("ulvo_components::theme"), ::testing::Contains("theme: mode -> Dark"));
  EXPECT_EQ(app->global<theme::ThemeSettings>().appearance, Appearance::Dark);
}

TEST_F(SettingsTest, SavingTheStoredValueRewritesTheFileAndAppliesNothing) {
  ulvo_test::write_file(suite_file(), R"({"appearance": "light"})");
  ShellFixture::install_globals(app.app());
  init_settings(ulvo_platform::apps::App::UlvoTree, app.app());
  app.run_until_idle();
  ulvo_test::LogCapture log;
  auto saved = save_shared_setting("appearance", "light", std::nullopt, app.app());
  app.run_until_idle();
  ASSERT_TRUE(saved.done());
  // This line proves that the write took place, so the empty list of changes below is not due to a
  // skipped save.
  EXPECT_THAT(log.messages("ulvo_platform::settings"), ::testing::Contains(HasSubstr("settings: appearance saved in")));
  EXPECT_TRUE(changes(log).empty());
  EXPECT_TRUE(app->global<Current>().unsaved.empty());
}

TEST_F(SettingsTest, AFailedSaveIsRecordedUnderSharedUntilASaveSucceeds) {
  // Text that is not JSON leaves nothing a single key could be merged into, so the save fails.
  ulvo_test::write_file(suite_file(), "{not json");
  ShellFixture::install_globals(app.app());
  init_settings(ulvo_platform::apps::App::UlvoTree, app.app());
  app.run_until_idle();
  ulvo_test::LogCapture log;
  // Detaching lets the save run to its end although no handle is kept.
  save_shared_setting("appearance", "dark", std::nullopt, app.app()).detach();
  app.run_until_idle();
  const Current& failed = app->global<Current>();
  ASSERT_EQ(failed.unsaved.count("shared"), 1u);
  EXPECT_THAT(log.messages(kLogTarget), ::testing::Contains(HasSubstr("settings: appearance not saved: ")));

  // The file is mended from outside, and then a different key is saved. That one success clears
  // the notice left by `appearance` and the read failure too, since both concern the same file.
  ulvo_test::write_file(suite_file(), R"({"check_updates": false})");
  save_shared_setting("motion", "reduce", std::nullopt, app.app()).detach();
  app.run_until_idle();
  const Current& fixed = app->global<Current>();
  EXPECT_TRUE(fixed.unsaved.empty());
  EXPECT_FALSE(fixed.unreadable);
  EXPECT_EQ(fixed.settings.motion, ulvo_platform::settings::Motion::Reduce);
}

TEST_F(SettingsTest, AnOvertakenTicketWritesNothingAndClearsTheNotice) {
  ShellFixture::install_globals(app.app());
  init_settings(ulvo_platform::apps::App::UlvoTree, app.app());
  auto counter = std::make_shared<std::atomic<std::uint64_t>>(0);
  // Both tickets share one counter: the first holds 1, the second 2, and the counter then stands
  // at 2. The first is therefore overtaken before its save begins.
  SaveTicket first{counter, ++*counter};
  SaveTicket second{counter, ++*counter};
  // The older save is started first, so without the ticket check its value could be written or
  // leave a notice.
  auto stale = save_shared_setting("author", "Ann", first, app.app());
  auto latest = save_shared_setting("author", "Anna", second, app.app());
  app.run_until_idle();
  EXPECT_EQ(app->global<Current>().settings.author, "Anna");
  EXPECT_TRUE(app->global<Current>().unsaved.empty());
}

TEST_F(SettingsTest, ClearingAStatusAlsoClearsTheKeysReadFailure) {
  ShellFixture::install_globals(app.app());
  // The read failure is planted by hand, so this test needs the globals but no settings file.
  app->update_global<Current>([](Current& current, ulvo_gui::App&) { current.app_unreadable["window"] = "bad"; });
  set_setting_status("window", "disk full", app.app());
  EXPECT_EQ(app->global<Current>().unsaved.at("window"), "disk full");
  // Passing no message removes the key from `unsaved` and from `app_unreadable`, so one call
  // clears whichever notice was showing.
  set_setting_status("window", std::nullopt, app.app());
  EXPECT_TRUE(app->global<Current>().unsaved.empty());
  EXPECT_TRUE(app->global<Current>().app_unreadable.empty());
}

}  // namespace
}  // namespace ulvo_ui::settings
