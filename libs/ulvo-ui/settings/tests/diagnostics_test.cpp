/*
 * Drives the diagnostics page in a test window whose fake desktop records the prompts for a new
 * path and answers them. An export has two halves: the click on "settings-export" raises the
 * prompt, and the answer lets the report be written, leaving its outcome in `export_status`. The
 * tests put their log and settings files in place before `open_page`, because the list of parts is
 * already loaded when it returns.
 */
#include "libs/ulvo-ui/settings/diagnostics.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "libs/ulvo-gui/testing/fake_desktop.h"
#include "libs/ulvo-ui/settings/tests/settings_window_fixture.h"
#include "tests/support/log_capture.h"

namespace ulvo_ui::settings::diagnostics {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

class DiagnosticsPageTest : public ::testing::Test, protected testing::SettingsWindowFixture {
 protected:
  // The log names the user the way logs do: by the account and in a path.
  void write_log() {
    ulvo_test::write_file(app_folder() / "ulvo.log", "[2026-01-01T00:00:00Z INFO ulvo_tree::tree] tree: opened "
                                                     "/home/zephyrine/repo by zephyrine\n");
  }
  void open_page() {
    open();
    desktop = std::make_shared<ulvo_gui::testing::FakeDesktop>();
    // The fake goes in before the first export, so that each prompt lands in `desktop`.
    ulvo_gui::set_desktop(app(), desktop);
    show_page("diagnostics");
  }
  // An empty `answer` cancels the prompt. The first `settle` lets the click raise it, the second
  // lets the export finish. A failed assertion here ends this helper alone, not the test that
  // called it.
  void export_to(const std::optional<std::string>& answer) {
    w->input.click("settings-export");
    settle();
    ASSERT_TRUE(desktop->answer_new_path(ulvo_gui::NewPathAnswer(answer)));
    settle();
  }
  std::shared_ptr<ulvo_gui::testing::FakeDesktop> desktop;
};

TEST(DiagnosticsLabelTest, TheLogAndCrashReportsAreLabelledWithTheirSize) {
  ulvo_gui::testing::TestApp test;
  i18n::install_catalogs("en-US", test.app());
  // Sizes are rounded up: 1500 bytes is more than 1 KB and reads as 2, while 0 stays 0.
  EXPECT_EQ(diagnostics_part_label({"/data/ulvo-tree/ulvo.log", 1500}, test.app()), "This app's log · 2 KB");
  EXPECT_EQ(diagnostics_part_label({"/data/ulvo-tree/crash-1.txt", 0}, test.app()), "Crash report crash-1.txt · 0 KB");
}

TEST_F(DiagnosticsPageTest, ADefaultExportIsRedactedAndSaysWhereItWent) {
  // The account carries the name that `write_log` puts in the log, which gives the redaction a
  // name to find.
  env.set("USER", "zephyrine");
  write_log();
  open_page();
  ASSERT_TRUE(drawn(ulvo_gui::ElementId("settings-part", 0)));
  ulvo_test::LogCapture log;
  const std::string target = (dir / "out" / "report.txt").string();
  std::filesystem::create_directories(dir / "out");
  export_to(target);
  ASSERT_EQ(desktop->prompts().size(), 1u);
  EXPECT_EQ(desktop->prompts()[0].suggested_name, "UlvoTree-diagnostics.txt");
  EXPECT_THAT(log.messages(kLogTarget), Contains("settings: diagnostics exported, redacted true"));
  ASSERT_TRUE(state().export_status);
  EXPECT_EQ(state().export_status->text, "Saved to " + target);
  EXPECT_EQ(state().export_status->tone, ulvo_components::feedback::toast::ToastKind::Success);
  EXPECT_TRUE(drawn("settings-export-status"));
  const std::string report = ulvo_test::read_file(target);
  EXPECT_THAT(report, HasSubstr("UlvoTree 0.1.8 diagnostics"));
  // One search covers both places in the log line, the path and the bare account name.
  EXPECT_THAT(report, Not(HasSubstr("zephyrine")));

  // Switched off, the names stay; a cancelled prompt then keeps the last status.
  w->input.click("settings-redact");
  settle();
  // Redaction starts switched on, so a single click is enough to keep the names.
  EXPECT_TRUE(state().keep_personal);
  export_to(target);
  EXPECT_THAT(log.messages(kLogTarget), Contains("settings: diagnostics exported, redacted false"));
  EXPECT_THAT(ulvo_test::read_file(target), HasSubstr("zephyrine"));
  export_to(std::nullopt);
  EXPECT_THAT(log.messages(kLogTarget), Contains("settings: diagnostics export cancelled"));
  EXPECT_EQ(state().export_status->text, "Saved to " + target);
}

TEST_F(DiagnosticsPageTest, ARedactedExportWhoseNamesCannotBeReadWritesNothing) {
  write_log();
  // The unreadable suite settings make the redaction fail, and the export must then stop instead
  // of writing the names out.
  ulvo_test::write_file(suite_file(), "{not json");
  open_page();
  const std::string target = (dir / "report.txt").string();
  export_to(target);
  // The path was chosen in the prompt, yet no file appears there, not even a partial one.
  EXPECT_FALSE(std::filesystem::exists(target));
  ASSERT_TRUE(state().export_status);
  EXPECT_EQ(state().export_status->tone, ulvo_components::feedback::toast::ToastKind::Danger);
  EXPECT_THAT(state().export_status->text, ::testing::StartsWith("Not exported: "));
}

TEST_F(DiagnosticsPageTest, NoItemsLeaveNothingToExport) {
  open_page();
  // The list must be loaded and empty, which is a different state from still loading or failed.
  ASSERT_TRUE(std::holds_alternative<std::vector<ReportFile>>(state().diagnostics_items));
  EXPECT_TRUE(std::get<std::vector<ReportFile>>(state().diagnostics_items).empty());
  EXPECT_TRUE(drawn("settings-parts"));
  EXPECT_FALSE(drawn(ulvo_gui::ElementId("settings-part", 0)));
  w->input.click("settings-export");
  settle();
  // The click gets no further than the button: without a prompt there is no path to write to.
  EXPECT_TRUE(desktop->prompts().empty());
}

}  // namespace
}  // namespace ulvo_ui::settings::diagnostics
