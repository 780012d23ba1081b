/*
 * Drives the settings window as a user does, with clicks, typed text and window closes, and
 * compares the view's state, the drawn elements, the log and the settings files. Saves and Git
 * checks finish in the background, so an action's outcome is read only after `settle()`. Git edits
 * are the longest path: typing changes the field alone, submitting or closing hands the text in, a
 * check runs the program, and only an accepted path reaches the file. The author field has no such
 * check and goes to the suite's file instead of the app's.
 */
#include "libs/ulvo-ui/settings/window.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "libs/ulvo-gui/decorations.h"
#include "libs/ulvo-gui/dispatch.h"
#include "libs/ulvo-gui/testing/platform_events.h"
#include "libs/ulvo-gui/window.h"
#include "libs/ulvo-ui/commands.h"
#include "libs/ulvo-ui/settings/tests/settings_window_fixture.h"
#include "tests/support/log_capture.h"

namespace ulvo_ui::settings::window {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;

class SettingsWindowTest : public ::testing::Test, protected testing::SettingsWindowFixture {
 protected:
  // Types into a field and leaves it by submitting.
  void submit(const ulvo_gui::Entity<TextInput>& field, const std::string& text) {
    // Selecting everything first makes the new text replace the old. For an empty text there is
    // nothing to type, so a backspace has to remove the selection.
    enter(field);
    w->input.keystrokes("secondary-a");
    if (text.empty()) w->input.keystrokes("backspace");
    else w->input.type_text(text);
    w->input.keystrokes("enter");
  }
  // A failed `ASSERT` here leaves only this helper; the calling test records the failure and runs
  // on.
  void enter(const ulvo_gui::Entity<TextInput>& field) {
    w->input.click(field.read(app()).element_id);
    settle();
    ASSERT_TRUE(field.read(app()).focused);
  }
  // `git_input` is empty for an app without the Git page, so this may be called only where the app
  // has one.
  std::string git_field() { return state().git_input->read(app()).text; }
};

TEST_F(SettingsWindowTest, TheSettingsCommandOpensOneWindowAndAClosedOneIsOpenedAfresh) {
  open();
  install_settings_listener(App::UlvoTree, app());
  ulvo_gui::dispatch_action(w->window(), office::OpenSettings{});
  settle();
  // The count is two because the window built by `open()` is one of them.
  ASSERT_EQ(ulvo_gui::windows(app()).size(), 2u);
  const ulvo_gui::WindowId first = app().global<SettingsWindow>().window;
  ulvo_gui::Window* settings = ulvo_gui::find_window(app(), first);
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(settings->options().title, "Settings");

  ulvo_gui::dispatch_action(w->window(), office::OpenSettings{});
  settle();
  EXPECT_EQ(ulvo_gui::windows(app()).size(), 2u);
  // The second command brings the existing window forward, seen as one activation, instead of
  // opening another.
  EXPECT_EQ(ulvo_gui::window_activations(app(), first), 1u);

  settings->close();
  settle();
  ulvo_gui::dispatch_action(w->window(), office::OpenSettings{});
  settle();
  EXPECT_EQ(ulvo_gui::windows(app()).size(), 2u);
  // The `SettingsWindow` global still named the closed window, or nothing, when the third command
  // came; either way a new window with a new id must take its place.
  EXPECT_NE(app().global<SettingsWindow>().window, first);
}

// The window opened by the command, closed as the user closes it, through its platform window:
// the × of its title bar, Ctrl+W or Escape. It alone closes, and the main window still opens it
// again.
TEST_F(SettingsWindowTest, ItsCloseButtonCtrlWOrEscapeClosesItAloneAndItOpensAgain) {
  open();
  install_settings_listener(App::UlvoTree, app());
  const ulvo_gui::WindowId main_window = w->window().id();
  // Two rounds of three ways give six openings, so every way of closing, Escape included, is
  // followed by at least one more opening.
  for (int round = 0; round < 2; ++round) {
    for (std::string_view how : {"close button", "secondary-w", "escape"}) {
      SCOPED_TRACE(std::string(how) + " round " + std::to_string(round));
      // A capture made anew in each pass keeps a "Close" message from an earlier pass from
      // satisfying this one.
      ulvo_test::LogCapture log;
      ulvo_gui::dispatch_action(w->window(), office::OpenSettings{});
      settle();
      const ulvo_gui::WindowId id = app().global<SettingsWindow>().window;
      ulvo_gui::Window* settings = ulvo_gui::find_window(app(), id);
      ASSERT_NE(settings, nullptr);
      ASSERT_NE(id, main_window);
      if (how == "close button") {
        const auto close = settings->bounds_of(ulvo_gui::ElementId("Close"));
        ASSERT_TRUE(close);
        ulvo_gui::testing::platform_click(*settings, close->center(), w->harness);
        EXPECT_THAT(log.messages(), Contains("window controls: Close"));
      } else {
        // The key goes to the settings window itself; `w->input` would send it to the main window,
        // which must stay open.
        ulvo_gui::testing::platform_keystroke(*settings, how, w->harness);
      }
      settle();
      EXPECT_EQ(ulvo_gui::find_window(app(), id), nullptr);
      ASSERT_NE(ulvo_gui::find_window(app(), main_window), nullptr);
      EXPECT_EQ(ulvo_gui::windows(app()).size(), 1u);
    }
  }
}

TEST_F(SettingsWindowTest, ThePageListFollowsTheAppAndAnUnknownPageShowsGeneral) {
  open();
  for (const char* page : {"general", "git", "storage", "diagnostics"})
    EXPECT_TRUE(drawn(ulvo_gui::ElementId(ulvo_gui::ElementId("settings"), ulvo_gui::element_id("section-{}", page)))) << page;
  EXPECT_FALSE(drawn(ulvo_gui::ElementId(ulvo_gui::ElementId("settings"), "section-documents")));
  EXPECT_TRUE(drawn("settings-appearance"));

  show_page("git");
  EXPECT_TRUE(drawn("settings-git-path"));
  EXPECT_FALSE(drawn("settings-appearance"));
  // The Git page is showing at this point, so the return of the appearance control proves that the
  // unknown name switched to General and did not just leave the page as it was.
  show_page("no-such-page");
  EXPECT_TRUE(drawn("settings-appearance"));
  EXPECT_TRUE(drawn("settings-language"));
  EXPECT_TRUE(drawn("settings-updates"));
}

TEST_F(SettingsWindowTest, ADocumentAppHasTheDocumentsPageAndNoGitField) {
  open({}, App::UlvoDoc);
  EXPECT_TRUE(drawn(ulvo_gui::ElementId(ulvo_gui::ElementId("settings"), "section-documents")));
  EXPECT_FALSE(drawn(ulvo_gui::ElementId(ulvo_gui::ElementId("settings"), "section-git")));
  // Without a Git page the input is not created at all, so code that uses `git_input` has to test
  // it first.
  EXPECT_FALSE(state().git_input);
  show_page("documents");
  EXPECT_TRUE(drawn("settings-author"));
  EXPECT_TRUE(drawn("settings-autosave"));
}

TEST_F(SettingsWindowTest, AnUnreadableSuiteFileComesFirstAndFailedKeysFollowInKeyOrder) {
  Current current;
  current.unreadable = "bad json";
  current.app_unreadable["autosave"] = "settings: autosave cannot be 1";
  // "shared" is put in before "autosave" on purpose for the check below: the banners must come out
  // in key order, not in the order of the failures.
  current.unsaved["shared"] = "disk full";
  current.unsaved["autosave"] = "read-only";
  open(current);
  std::vector<float> tops;
  for (const char* id : {"settings-unreadable", "settings-app-unreadable-autosave", "settings-unsaved-autosave",
                         "settings-unsaved-shared"}) {
    auto bounds = w->harness.bounds(id);
    ASSERT_TRUE(bounds) << id;
    tops.push_back(bounds->origin.y);
  }
  EXPECT_TRUE(std::is_sorted(tops.begin(), tops.end()));
  // `is_sorted` also accepts equal positions, so banners all drawn at one height would pass it.
  // This line rules that out.
  EXPECT_LT(tops.front(), tops.back());
  for (const char* page : {"git", "storage", "diagnostics", "general"}) {
    show_page(page);
    EXPECT_TRUE(drawn("settings-unreadable")) << page;
  }
}

TEST_F(SettingsWindowTest, TheGitProgramSavesOnlyOnSubmitAndAnOldGitLeavesTheFileAlone) {
  ulvo_test::write_file(app_file(), "{\"git\": \"\", \"version\": 1}\n");
  // The exact text is kept, so even a rewrite with the same values but other spacing would show up
  // as a change.
  const std::string before = ulvo_test::read_file(app_file());
  open();
  show_page("git");
  const std::string old_git = fake_git("2.39.0");
  enter(*state().git_input);
  w->input.type_text(old_git);
  settle();
  EXPECT_EQ(ulvo_test::read_file(app_file()), before);  // typing alone saves nothing

  ulvo_test::LogCapture log;
  w->input.keystrokes("enter");
  settle();
  ASSERT_TRUE(state().git_error);
  EXPECT_THAT(*state().git_error, ::testing::StartsWith(old_git + " is not Git 2.40 or later: "));
  EXPECT_TRUE(drawn("settings-git-error"));
  EXPECT_EQ(ulvo_test::read_file(app_file()), before);
  EXPECT_THAT(log.messages(kLogTarget), Contains(::testing::StartsWith("settings: Git setting refused: ")));

  // An empty path is the bundled Git: saved without a check, and the error goes.
  submit(*state().git_input, "");
  settle();
  EXPECT_FALSE(state().git_error);
  EXPECT_FALSE(drawn("settings-git-error"));
  EXPECT_EQ(read_git_setting().value(), "");
}

TEST_F(SettingsWindowTest, OfTwoQuickGitEditsTheSecondDecides) {
  open();
  show_page("git");
  const std::string old_git = fake_git("2.39.0");
  const std::string new_git = fake_git("2.45.1");
  ulvo_test::LogCapture log;
  // Both edits are handed in before either background check has come back.
  view.update(app(), [&](SettingsView& v, ViewContext& cx) {
    v.git_input->update(app(), [&](TextInput& field, ulvo_gui::Context<TextInput>& fcx) {
      ulvo_components::forms::text::text_input_set_text(field, old_git, fcx);
    });
    git_path_changed(v, cx);
    v.git_input->update(app(), [&](TextInput& field, ulvo_gui::Context<TextInput>& fcx) {
      ulvo_components::forms::text::text_input_set_text(field, new_git, fcx);
    });
    git_path_changed(v, cx);
  });
  settle();
  EXPECT_THAT(log.messages(kLogTarget), Contains("settings: Git check 1 was overtaken"));
  EXPECT_FALSE(state().git_error);
  EXPECT_EQ(read_git_setting().value(), new_git);
  EXPECT_EQ(git_field(), new_git);
}

TEST_F(SettingsWindowTest, LeavingTheGitFieldUnchangedReadsNoFile) {
  ulvo_test::write_file(app_file(), "{\"git\": \"\", \"version\": 1}\n");
  open();
  show_page("git");
  // The file cannot be read any more: a submit that read it would fail and show the error.
  auto unreadable = [this] {
    // A folder in the file's place makes reading it fail. `remove_all` clears the way whether a
    // file, a folder or nothing is there.
    std::filesystem::remove_all(app_file());
    std::filesystem::create_directories(app_file());
  };
  unreadable();
  ulvo_test::LogCapture log;
  // The field is already empty and so is the stored path, so this submit has nothing to save.
  submit(*state().git_input, "");
  settle();
  EXPECT_FALSE(state().git_error);
  EXPECT_TRUE(log.messages(kLogTarget).empty());

  // A saved path is what the next unchanged submit compares with.
  std::filesystem::remove_all(app_file());
  const std::string git = fake_git("2.45.1");
  submit(*state().git_input, git);
  settle();
  ASSERT_EQ(read_git_setting().value(), git);
  unreadable();
  submit(*state().git_input, git);
  settle();
  EXPECT_FALSE(state().git_error);
}

TEST_F(SettingsWindowTest, ClosingTheWindowWhileTheGitFieldHoldsAnEditKeepsIt) {
  open();
  show_page("git");
  const std::string git = fake_git("2.45.1");
  enter(*state().git_input);
  w->input.type_text(git);
  settle();
  EXPECT_EQ(read_git_setting().value(), "");  // typed, not yet left
  view = {};  // the window alone holds its view now, as in the program
  w->window().close();
  settle();
  // `state()` has no view to read once `view` is emptied, so the result is taken from the stored
  // setting.
  EXPECT_EQ(read_git_setting().value(), git);
}

// A Git program typed and not handed in when the user closes the window is checked first: a bad
// one keeps the window open with its reason, a good one is saved and the window then closes.
TEST_F(SettingsWindowTest, ClosingWithAGitProgramTypedChecksItFirstAndABadOneKeepsTheWindowOpen) {
  ulvo_test::write_file(app_file(), "{\"git\": \"\", \"version\": 1}\n");
  const std::string before = ulvo_test::read_file(app_file());
  open();
  show_page("git");
  const ulvo_gui::WindowId id = w->window().id();
  const std::string old_git = fake_git("2.39.0");
  enter(*state().git_input);
  w->input.type_text(old_git);
  // The closing key arrives while the path is still only typed. The check fails, and the window
  // must still be there to show why.
  w->input.keystrokes("secondary-w");
  settle();
  ASSERT_NE(ulvo_gui::find_window(app(), id), nullptr);
  ASSERT_TRUE(state().git_error);
  EXPECT_THAT(*state().git_error, ::testing::StartsWith(old_git + " is not Git 2.40 or later: "));
  EXPECT_TRUE(drawn("settings-git-error"));
  EXPECT_EQ(ulvo_test::read_file(app_file()), before);
  w->save("settings_git_checked_on_close");

  const std::string good_git = fake_git("2.45.1");
  // The field has kept the focus through the refused close, so the good path can replace the bad
  // one without a new click.
  w->input.keystrokes("secondary-a");
  w->input.type_text(good_git);
  // The window system's close, as its title bar's close button routes it.
  EXPECT_FALSE(ulvo_gui::window_should_close(w->window()));
  // The close was answered with no because the check had still to run. Once it accepts the path,
  // the setting is saved and the window closes without being asked again.
  settle();
  EXPECT_EQ(read_git_setting().value(), good_git);
  EXPECT_EQ(ulvo_gui::find_window(app(), id), nullptr);
}

TEST_F(SettingsWindowTest, AnUnreadableGitSettingOpensWithAnEmptyFieldAndItsText) {
  ulvo_test::write_file(app_file(), "{\"git\": 7}\n");
  // The capture starts before `open()`, since the setting is read while the view is being built.
  // The error is there without the Git page ever being shown.
  ulvo_test::LogCapture log;
  open();
  EXPECT_EQ(git_field(), "");
  ASSERT_TRUE(state().git_error);
  EXPECT_EQ(*state().git_error,
            "The settings file cannot be read, so changes are not saved: settings: git cannot be 7");
  EXPECT_THAT(log.messages(kLogTarget), Contains("settings: the Git setting is unreadable: settings: git cannot be 7"));
}

TEST_F(SettingsWindowTest, AnotherAppsAuthorReachesAnUneditedFieldOnly) {
  Current current;
  current.settings.author = "Ada";
  open(current, App::UlvoDoc);
  auto author = [&] { return state().author_input.read(app()).text; };
  EXPECT_EQ(author(), "Ada");
  auto outside = [&](const std::string& name) {
    // Changes the global directly, which is how a name saved by another app shows up in this one.
    app().update_global<Current>([&](Current& c, ulvo_gui::App&) { c.settings.author = name; });
    settle();
  };
  outside("Grace");
  EXPECT_EQ(author(), "Grace");
  EXPECT_EQ(state().last_saved_author, "Grace");

  // The user's unsaved text stays.
  state().author_input.update(app(), [&](TextInput& field, ulvo_gui::Context<TextInput>& fcx) {
    ulvo_components::forms::text::text_input_set_text(field, "Linus", fcx);
  });
  // The view compares the field with `last_saved_author`. "Grace" matched and was replaced by
  // later names; "Linus" differs from "Grace", so it counts as an edit and neither the field nor
  // the saved name moves.
  outside("Barbara");
  EXPECT_EQ(author(), "Linus");
  EXPECT_EQ(state().last_saved_author, "Grace");
}

TEST_F(SettingsWindowTest, TheAuthorSavesWhenLeftChangedAndNotOtherwise) {
  open({}, App::UlvoDoc);
  show_page("documents");
  enter(state().author_input);
  w->input.type_text("Ada");
  settle();
  // The suite's file does not exist until the first save, so its absence shows that typing alone
  // wrote nothing.
  EXPECT_FALSE(std::filesystem::exists(suite_file()));
  w->input.keystrokes("enter");
  settle();
  EXPECT_EQ(nlohmann::json::parse(ulvo_test::read_file(suite_file())).value("author", ""), "Ada");
  EXPECT_EQ(state().last_saved_author, "Ada");
  // The counter takes in the whole test, so typing, focus and submit together made a single save.
  EXPECT_EQ(state().author_saves->load(), 1u);
}

// Every control of every page stands inside the content area, 1 rem clear of the window's
// sides, at the window's size and at the smallest size a window may have.
TEST_F(SettingsWindowTest, NoControlIsCutAtTheWindowsEdges) {
  ulvo_test::write_file(app_file(), "{\"recovery\": {\"keep\": 20, \"megabytes\": 64}}\n");
  ulvo_test::write_file(app_folder() / "ulvo.log", "[2026-01-01T00:00:00Z INFO ulvo_ui::run] UlvoTree 0.1.8 started\n");
  open();
  const ulvo_gui::ElementId sections(ulvo_gui::ElementId("settings"), "sections");
  const std::vector<std::pair<const char*, std::vector<ulvo_gui::ElementId>>> pages = {
      {"general", {sections, "settings-appearance", "settings-language", "settings-motion", "settings-updates"}},
      {"git", {sections, "settings-git-path"}},
      {"storage", {sections, "storage-keep", "storage-space", "storage-clear-Log", "storage-clear-Recovery"}},
      {"diagnostics", {sections, "settings-parts", "settings-redact", "settings-export"}},
  };
  for (ulvo_gui::Size size : {ulvo_gui::Size{kWindowWidth, kWindowHeight}, ulvo_gui::Size{640, 420}}) {
    w->window().resized(size, 1);
    for (const auto& [page, controls] : pages) {
      show_page(page);
      // The title bar's lower edge is where the content area starts, so the top margin is measured
      // from there and not from the window's edge.
      const float top = w->harness.bounds("titlebar")->bottom();
      for (const ulvo_gui::ElementId& id : controls) {
        auto bounds = w->harness.bounds(id);
        ASSERT_TRUE(bounds) << page << " " << size.width;
        SCOPED_TRACE(::testing::Message() << page << " at " << size.width << " × " << size.height);
        // With 1 rem as 16 pixels, a control in the 640 wide window must lie between 16 and 624.
        // The top is allowed half a pixel for rounding, and the bottom has only to stay inside the
        // window.
        EXPECT_GE(bounds->left(), 16);
        EXPECT_LE(bounds->right(), size.width - 16);
        EXPECT_GE(bounds->top(), top + 16 - 0.5f);
        EXPECT_LE(bounds->bottom(), size.height);
      }
      if (size.width == 640) (void)w->save(std::string("settings-") + page + "-smallest");
    }
  }
}

TEST_F(SettingsWindowTest, EveryPageRendersInLightAndDark) {
  ulvo_test::write_file(app_file(), "{\"recovery\": {\"keep\": 20, \"megabytes\": 64}}\n");
  ulvo_test::write_file(app_folder() / "ulvo.log", "[2026-01-01T00:00:00Z INFO ulvo_ui::run] UlvoTree 0.1.8 started\n");
  open();
  for (const char* mode : {"light", "dark"}) {
    // The light pass uses the theme the window opened with. The switch is made once, before the
    // four dark pages.
    if (std::string(mode) == "dark") {
      ulvo_components::theme::set_theme_mode_now(ulvo_components::theme::ThemeMode::Dark, app());
      settle();
    }
    for (const char* page : {"general", "git", "storage", "diagnostics"}) {
      show_page(page);
      // Lets a second of test time go by after each page change, so that timed changes have run
      // before the picture is taken.
      w->harness.advance_ms(1000);
      settle();
      QImage image = w->save(std::string("settings-") + page + "-" + mode);
      // Asks only that a picture was made; the eight images are saved under their page and mode
      // and are not compared with others here.
      EXPECT_FALSE(image.isNull());
    }
  }
}

}  // namespace
}  // namespace ulvo_ui::settings::window
