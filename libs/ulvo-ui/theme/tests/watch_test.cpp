/*
 * Runs the theme follower against real files in a temporary desktop folder. The OmarchyRead tests
 * call load_omarchy_theme and apply_omarchy_read by hand and check the OmarchyState global and the
 * log. The OmarchyFollow tests start watch_omarchy in a test window, change the files and check
 * what reaches the theme. Two clocks are at work there: the file watcher delivers in real time
 * from its own thread, so the tests sleep for it, while the settling delay runs on the harness
 * clock and is moved on by advance_ms.
 */
#include "libs/ulvo-ui/theme/watch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "components/src/tests/widget_window.h"
#include "libs/ulvo-gui/div.h"
#include "libs/ulvo-gui/view.h"
#include "libs/ulvo-ui/opening.h"
#include "libs/ulvo-ui/shell.h"
#include "libs/ulvo-ui/shell/root.h"
#include "libs/ulvo-ui/tests/shell_fixture.h"
#include "tests/support/log_capture.h"

namespace ulvo_ui::theme::watch {
namespace {

using namespace ulvo_components::testing;
using ::testing::ElementsAre;

// Both texts name every hue and the accent, so a read of them logs no warning about missing
// colours. The backgrounds decide the mode: 26 + 27 + 38 = 91 is dark here, 250 + 244 + 237 = 731
// is light in kDawn.
constexpr std::string_view kNight = "background = '#1a1b26'\nforeground = '#c0caf5'\nred = '#f7768e'\n"
                                    "green = '#9ece6a'\nyellow = '#e0af68'\nblue = '#7aa2f7'\n"
                                    "magenta = '#bb9af7'\ncyan = '#7dcfff'\naccent = '#7aa2f7'\n";
constexpr std::string_view kDawn = "background = '#faf4ed'\nforeground = '#575279'\nred = '#b4637a'\n"
                                   "green = '#286983'\nyellow = '#ea9d34'\nblue = '#56949f'\n"
                                   "magenta = '#907aa9'\ncyan = '#d7827e'\naccent = '#907aa9'\n";

// The desktop's theme folder D, and the app's globals the follower works on.
struct ThemeFolder : testing::ShellFixture {
  std::filesystem::path folder = dir / "omarchy";
  void colors(std::string_view text) { ulvo_test::write_file(folder / "theme" / "colors.toml", std::string(text)); }
  void name(std::string_view text) { ulvo_test::write_file(folder / "theme.name", std::string(text)); }
  // Keeps the lines that report an applied theme, in order. They are logged under the target of
  // ulvo_ui::theme; the follower's own warnings and errors go to this namespace's kLogTarget and
  // do not show up here.
  std::vector<std::string> applied(const ulvo_test::LogCapture& log) {
    std::vector<std::string> out;
    for (const auto& message : log.messages(theme::kLogTarget))
      if (message.starts_with("theme: omarchy ")) out.push_back(message);
    return out;
  }
};

TEST(OmarchyRead, AFolderWithoutColorsLeavesTheStateEmptyAndSaysNothing) {
  ThemeFolder t;
  std::filesystem::create_directories(t.folder);
  ulvo_gui::testing::TestApp app;
  // Needed before the read is applied: with no colours found, apply_omarchy_read asks the
  // OmarchyState global whether a theme was in force.
  testing::ShellFixture::install_globals(app.app());
  ulvo_test::LogCapture log;
  apply_omarchy_read(load_omarchy_theme(t.folder), app.app());
  EXPECT_FALSE(app->global<OmarchyState>().read);
  // Looks at every target, not just the follower's, so an unexpected line from elsewhere fails
  // too.
  EXPECT_TRUE(log.messages().empty());
}

TEST(OmarchyRead, LoadsNamesAndMarksTheLightMode) {
  ThemeFolder t;
  t.colors(kDawn);
  t.name("  Rose Pine Dawn \n");
  ulvo_test::write_file(t.folder / "theme" / "light.mode", "");  // empty counts as present
  auto read = load_omarchy_theme(t.folder);
  ASSERT_TRUE(std::holds_alternative<OmarchyState>(read));
  const auto& state = std::get<OmarchyState>(read);
  EXPECT_EQ(state.name, "Rose Pine Dawn");
  EXPECT_FALSE(state.dark);
  EXPECT_TRUE(state.missing_colors.empty());

  // A dangling link in place of the marker counts as absent; the dark background decides then.
  std::filesystem::remove(t.folder / "theme" / "light.mode");
  // The marker is tested with stat, which follows links, so a link to nowhere fails like a missing
  // file. The plain file has to be removed first, or the link could not be created.
  std::filesystem::create_symlink(t.folder / "nowhere", t.folder / "theme" / "light.mode");
  t.colors(kNight);
  // std::get throws when the read gave no state, which fails the test as well.
  EXPECT_TRUE(std::get<OmarchyState>(load_omarchy_theme(t.folder)).dark);
}

TEST(OmarchyRead, BrokenReadsKeepTheColoursInForce) {
  ThemeFolder t;
  ulvo_gui::testing::TestApp app;
  testing::ShellFixture::install_globals(app.app());
  t.colors(kNight);
  apply_omarchy_read(load_omarchy_theme(t.folder), app.app());
  // A copy, not a reference to the global, so the comparison at the end is with the palette as it
  // was before the broken reads.
  const auto loaded = app->global<OmarchyState>().palette;

  // Opened after the good read, so that only the three failures are captured.
  ulvo_test::LogCapture log;
  const std::string colors_path = (t.folder / "theme" / "colors.toml").string();
  t.colors("background = '#1a1b26'\n");
  apply_omarchy_read(load_omarchy_theme(t.folder), app.app());
  t.colors("background = '\xff'\n");
  apply_omarchy_read(load_omarchy_theme(t.folder), app.app());
  // The colours are read before the name, so they must be good again for the read to get as far as
  // theme.name, where a directory now stands in place of the file.
  t.colors(kNight);
  std::filesystem::create_directories(t.folder / "theme.name");
  apply_omarchy_read(load_omarchy_theme(t.folder), app.app());
  EXPECT_THAT(log.messages(kLogTarget),
              ElementsAre("theme: omarchy theme ignored, the current colors stay: " + colors_path +
                              " is not a usable theme: 'foreground' is missing",
                          "theme: omarchy theme ignored, the current colors stay: cannot read " + colors_path +
                              ": the file is not UTF-8",
                          ::testing::StartsWith("theme: omarchy theme ignored, the current colors stay: cannot read " +
                                                (t.folder / "theme.name").string() + ": ")));
  EXPECT_EQ(app->global<OmarchyState>().palette, loaded);
}

// Without a theme.name the state has no name and the log says "unnamed". The colours are removed
// once but read twice: the first read clears the state and logs it, the second finds nothing in
// force and returns silently.
TEST(OmarchyRead, RemovedColorsClearOnceAndMissingHuesAreNamed) {
  ThemeFolder t;
  ulvo_gui::testing::TestApp app;
  testing::ShellFixture::install_globals(app.app());
  ulvo_test::LogCapture log;
  t.colors("background = '#1a1b26'\nforeground = '#c0caf5'\ngreen = '#9ece6a'\nyellow = '#e0af68'\n"
           "blue = '#7aa2f7'\nmagenta = '#bb9af7'\ncyan = '#7dcfff'\n");
  apply_omarchy_read(load_omarchy_theme(t.folder), app.app());
  EXPECT_TRUE(app->global<OmarchyState>().read);
  std::filesystem::remove(t.folder / "theme" / "colors.toml");
  apply_omarchy_read(load_omarchy_theme(t.folder), app.app());
  apply_omarchy_read(load_omarchy_theme(t.folder), app.app());
  EXPECT_FALSE(app->global<OmarchyState>().read);
  // Blue stands in for the accent, so only red is missing.
  EXPECT_THAT(log.messages(kLogTarget),
              ElementsAre("theme: omarchy unnamed lacks red, Ulvo's colors stand in",
                          "theme: omarchy theme has no colors.toml, Ulvo's own colors again"));
}

// A suite window's content: the shell around a plain page in the theme's surface colour.
struct PlainPage {
  ulvo_gui::FocusHandle focus;
  ulvo_gui::AnyElement render(ulvo_gui::Window&, ulvo_gui::Context<PlainPage>& cx) {
    // Looked up on each render, so a repaint after a theme change shows the new surface colour.
    const auto& palette = cx.app().global<ulvo_components::theme::Theme>().palette;
    return shell::Shell("UlvoTree", focus).child(ulvo_gui::div().size_full().bg(palette.surface));
  }
};

ulvo_gui::AnyView main_root(ulvo_gui::Window& window, ulvo_gui::App& app) {
  auto page = app.new_entity<PlainPage>(PlainPage{});
  return ulvo_gui::AnyView(shell::root::tree_root(ulvo_platform::apps::App::UlvoTree, ulvo_gui::AnyView(page), {}, window, app));
}

// The main window while the desktop switches from a dark theme to a light one.
TEST(OmarchyFollow, ABurstOfChangesIsOneReReadAndRepaintsTheWindow) {
  ThemeFolder t;
  t.colors(kNight);
  t.name("Tokyo Night");
  // Declared before the window, whose render callback holds it by reference. It is built on the
  // first frame and reused afterwards, because building it takes the window and the app.
  ulvo_gui::AnyView root;
  WidgetWindow w(
      [&root](ulvo_gui::Window& window, ulvo_gui::App& app) {
        if (!root) root = main_root(window, app);
        return root.render(window, app);
      },
      {900, 560}, [&t](ulvo_gui::App& app) {
        testing::ShellFixture::install_globals(app);
        watch_omarchy(t.folder, app);
        apply_theme(app, true);
      });
  w.harness.advance_ms(300);
  QImage night = w.save("omarchy-tokyo-night");
  EXPECT_TRUE(near(pixel(night, {450, 300}), rgb(w.palette().surface)));
  EXPECT_TRUE(w.theme().mode == ulvo_components::theme::ThemeMode::Dark);

  ulvo_test::LogCapture log;
  t.name("Rose Pine Dawn");
  // Nine rewrites alternate between the two themes, and one more leaves kDawn as the final text. A
  // re-read per event would log several times and could catch kNight.
  for (int i = 0; i < 9; ++i) t.colors(i % 2 ? kNight : kDawn);
  t.colors(kDawn);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the watcher's thread delivers
  w.harness.run_until_idle();
  // 240 ms is just short of the 250 ms of kSettle, and the 20 ms further on go past it.
  w.harness.advance_ms(240);
  EXPECT_TRUE(t.applied(log).empty());  // still settling
  w.harness.advance_ms(20);
  // The timer has fired; this runs the background read and the step that applies it.
  w.harness.run_until_idle();
  EXPECT_THAT(t.applied(log), ElementsAre("theme: omarchy Rose Pine Dawn applied, Light"));
  w.harness.advance_ms(300);  // the cross-fade
  QImage dawn = w.save("omarchy-rose-pine-dawn");
  EXPECT_TRUE(w.theme().mode == ulvo_components::theme::ThemeMode::Light);
  EXPECT_TRUE(near(pixel(dawn, {450, 300}), rgb(w.palette().surface)));
  EXPECT_GT(ulvo_gui::testing::image_difference(night, dawn, 16), 0.5);

  // Reading a file of the folder is no change.
  (void)ulvo_test::read_file(t.folder / "theme.name");
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  w.harness.run_until_idle();
  // Longer than kSettle, so a change reported by mistake would have led to a second applied line
  // by now.
  w.harness.advance_ms(300);
  w.harness.run_until_idle();
  EXPECT_EQ(t.applied(log).size(), 1u);
}

// The desktop edits the colours in place, in the theme folder below D, and later removes D.
TEST(OmarchyFollow, AnEditInsideTheThemeFolderIsSeenAndAGoneFolderIsLearned) {
  ThemeFolder t;
  t.colors(kNight);
  t.name("Tokyo Night");
  WidgetWindow w([](ulvo_gui::Window&, ulvo_gui::App&) { return ulvo_gui::AnyElement(ulvo_gui::div()); }, {200, 100},
                 [&t](ulvo_gui::App& app) {
                   testing::ShellFixture::install_globals(app);
                   app.set_global(OmarchyFolder{true});
                   watch_omarchy(t.folder, app);
                   apply_theme(app, true);
                 });
  // The order matters: the sleep lets the watcher's thread deliver, the first idle run receives
  // the signal and starts the timer, 300 ms take it past kSettle, and the second idle run reads
  // and applies.
  auto settle = [&w] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the watcher's thread delivers
    w.harness.run_until_idle();
    w.harness.advance_ms(300);
    w.harness.run_until_idle();
  };
  ulvo_test::LogCapture log;
  {
    // Rewritten where it stands: no entry of D itself changes.
    std::ofstream colors(t.folder / "theme" / "colors.toml", std::ios::trunc);
    colors << kDawn;
  }
  settle();
  // The name is unchanged because theme.name was not touched; only the mode follows the new
  // background.
  EXPECT_THAT(t.applied(log), ElementsAre("theme: omarchy Tokyo Night applied, Light"));
  EXPECT_TRUE(w.app().global<OmarchyFolder>().present);

  std::filesystem::remove_all(t.folder);
  settle();
  // With the folder gone, the read finds no colours and the follower's own directory check clears
  // the flag.
  EXPECT_FALSE(w.app().global<OmarchyFolder>().present);
}

}  // namespace
}  // namespace ulvo_ui::theme::watch
