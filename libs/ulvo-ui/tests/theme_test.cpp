/*
 * Checks how the theme is chosen from the stored settings, environment overrides, an Omarchy
 * desktop theme and the system's colour scheme, and when a change is animated. Globals are
 * installed first, since `apply_theme` and `init_theme` work from them; the outcome is read from
 * the component library's `Theme` global and from two logs. Tests that follow the desktop open a
 * window in a harness, and `ShellFixture` plays the desktop by replacing the scheme file and
 * counting queries. The others use the windowless `app`.
 */
#include "libs/ulvo-ui/theme.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "components/src/theme/builtin.h"
#include "libs/ulvo-gui/animation.h"
#include "libs/ulvo-gui/appearance.h"
#include "libs/ulvo-gui/div.h"
#include "libs/ulvo-gui/testing/test_app.h"
#include "libs/ulvo-gui/testing/window_harness.h"
#include "libs/ulvo-gui/view.h"
#include "libs/ulvo-ui/tests/shell_fixture.h"
#include "tests/support/log_capture.h"

namespace ulvo_ui::theme {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using lib_mode = ulvo_components::theme::ThemeMode;
namespace lib = ulvo_components::theme;

// The component library logs mode changes under its own target, apart from this module's
// `kLogTarget`, so a test can check either one alone.
constexpr std::string_view kLibTarget = "ulvo_components::theme";

struct Blank {
  ulvo_gui::AnyElement render(ulvo_gui::Window&, ulvo_gui::Context<Blank>&) { return ulvo_gui::into_any(ulvo_gui::div()); }
};

class ThemeTest : public ::testing::Test, protected testing::ShellFixture {
 protected:
  // A dark desktop theme as its follower would have read it.
  void read_dark_omarchy() {
    // This only sets the global. Nothing is shown until a test calls `apply_theme`, so the
    // settings can be varied against the same desktop theme.
    OmarchyState state;
    state.read = true;
    state.name = "tokyo-night";
    state.palette = lib::builtin::dark_palette(true);
    state.dark = true;
    app->set_global(state);
  }
  const lib::Theme& theme() { return app->global<lib::Theme>(); }

  ulvo_gui::testing::TestApp app;
};

TEST_F(ThemeTest, EnvironmentOverridesAreExactOrWarnedAndIgnored) {
  ulvo_platform::settings::SuiteSettings settings;
  settings.appearance = Appearance::Light;
  settings.omarchy_sync = true;
  {
    // Names are matched with their case, so "Dark" is ignored and the stored Light stays. The
    // variable lives only in this block, which keeps it out of the next case.
    ulvo_test::ScopedEnv dark("ULVO_APPEARANCE", "Dark");
    ulvo_test::LogCapture log;
    // The pair holds the sync switch first and the appearance second.
    EXPECT_EQ(appearance_from_env(settings), std::make_pair(true, Appearance::Light));
    EXPECT_THAT(log.messages(kLogTarget), ElementsAre("theme: ULVO_APPEARANCE=Dark is not system, light or dark, ignored"));
  }
  {
    // Set but empty counts as a wrong value and is warned about, not treated as unset.
    ulvo_test::ScopedEnv empty("ULVO_APPEARANCE", "");
    ulvo_test::LogCapture log;
    EXPECT_EQ(appearance_from_env(settings).second, Appearance::Light);
    EXPECT_THAT(log.messages(kLogTarget), ElementsAre("theme: ULVO_APPEARANCE= is not system, light or dark, ignored"));
  }
  ulvo_test::ScopedEnv env;
  // Valid overrides win over the stored settings in both halves: Light becomes System, and sync
  // goes from on to off.
  env.set("ULVO_APPEARANCE", "system").set("ULVO_OMARCHY_SYNC", "0");
  EXPECT_EQ(appearance_from_env(settings), std::make_pair(false, Appearance::System));
  // An unknown value does not keep the earlier "0" in force; the result falls back to the stored
  // setting, which is on.
  env.set("ULVO_OMARCHY_SYNC", "yes");
  EXPECT_EQ(appearance_from_env(settings).first, true);
}

TEST_F(ThemeTest, ADarkDesktopThemeIsUsedOnlyWithSystemAppearanceAndSync) {
  ShellFixture::install_globals(app.app());
  read_dark_omarchy();
  ulvo_test::LogCapture log;
  apply_theme(app.app(), true);
  EXPECT_EQ(theme().mode, lib_mode::Dark);
  // Slot 1 holds the owner's palette for dark mode and slot 0 the one for light. A dark desktop
  // theme fills only its own slot.
  EXPECT_EQ(theme().owner_palettes[1], lib::builtin::dark_palette(true));
  EXPECT_FALSE(theme().owner_palettes[0]);
  EXPECT_THAT(log.messages(kLogTarget), ElementsAre("theme: omarchy tokyo-night applied, Dark"));

  // Light chosen: both owner palettes go, whatever the desktop theme says.
  app->set_global(ThemeSettings{true, Appearance::Light});
  apply_theme(app.app(), true);
  EXPECT_EQ(theme().mode, lib_mode::Light);
  EXPECT_FALSE(theme().owner_palettes[0]);
  EXPECT_FALSE(theme().owner_palettes[1]);

  // Sync off: the light system appearance decides, and no owner palette is installed.
  app->set_global(ThemeSettings{false, Appearance::System});
  apply_theme(app.app(), true);
  EXPECT_EQ(theme().mode, lib_mode::Light);
  EXPECT_FALSE(theme().owner_palettes[1]);
}

TEST_F(ThemeTest, StartsAtOnceThenFollowsTheSystemWithTheCrossFade) {
  ulvo_gui::testing::WindowHarness harness;
  ShellFixture::install_globals(harness.app());
  ulvo_test::LogCapture log;
  // The globals must be installed by now, and following the window's appearance comes last because
  // it needs an open window.
  init_theme(harness.app());
  auto& window = harness.open([](ulvo_gui::Window&, ulvo_gui::App& cx) { return ulvo_gui::AnyView(cx.new_entity<Blank>(Blank{})); });
  follow_window_appearance(window);
  harness.run_until_idle();
  EXPECT_THAT(log.messages(kLogTarget), Contains("theme: no Omarchy on this machine"));
  // The first theme appears with no fade, which the library marks with ", at once".
  EXPECT_THAT(log.messages(kLibTarget), Contains("theme: mode -> Light, at once"));

  scheme("prefer-dark");
  // The scheme file is watched from another thread, so this waits in rounds instead of expecting
  // the change after one run.
  ASSERT_TRUE(testing::settle_until(harness, 250, [&] { return harness.app().global<lib::Theme>().mode == lib_mode::Dark; }));
  // The same kind of line without ", at once" shows that this later change was cross-faded.
  EXPECT_THAT(log.messages(kLibTarget), Contains("theme: mode -> Dark"));
}

// Without a bus the desktop's colour scheme comes from gsettings, asked once at the start and
// again only when dconf replaced its database: an idle window starts no process, however long
// it stands, and a change of the scheme reaches it all the same.
TEST_F(ThemeTest, TheDesktopSchemeIsFollowedThroughItsDatabaseWithNoProcessAtRest) {
  ulvo_gui::testing::WindowHarness harness;
  ShellFixture::install_globals(harness.app());
  init_theme(harness.app());
  auto& window = harness.open([](ulvo_gui::Window&, ulvo_gui::App& cx) { return ulvo_gui::AnyView(cx.new_entity<Blank>(Blank{})); });
  follow_window_appearance(window);
  harness.run_until_idle();
  EXPECT_EQ(harness.app().global<lib::Theme>().mode, lib_mode::Light);
  EXPECT_EQ(gsettings_runs(), 1u);

  // Time moves in 60 steps of a second, with a run after each, so a repeating timer would get its
  // turn many times and show up in the count.
  const auto a_minute_at_rest = [&] {
    for (int second = 0; second < 60; ++second) {
      harness.advance_ms(1000);
      harness.run_until_idle();
    }
  };
  a_minute_at_rest();
  EXPECT_EQ(gsettings_runs(), 1u);

  scheme("prefer-dark");
  ASSERT_TRUE(testing::settle_until(harness, 250, [&] { return harness.app().global<lib::Theme>().mode == lib_mode::Dark; }));
  // One replaced database costs one more question: the one from the start plus this one makes two.
  EXPECT_EQ(gsettings_runs(), 2u);
  a_minute_at_rest();
  EXPECT_EQ(gsettings_runs(), 2u);

  // Other files of the folder are not the database.
  ulvo_test::write_file(dir / "config" / "dconf" / "other", "'prefer-light'\n");
  a_minute_at_rest();
  // The app's clock does not drive the watcher's thread, so a short real sleep lets its event
  // arrive. The second minute then gives the app time to act on it, if it would.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  a_minute_at_rest();
  EXPECT_EQ(gsettings_runs(), 2u);
}

TEST_F(ThemeTest, AThemeAppliedAgainUnchangedStartsNoFade) {
  ulvo_gui::testing::WindowHarness harness;
  ShellFixture::install_globals(harness.app());
  init_theme(harness.app());
  auto& window = harness.open([](ulvo_gui::Window&, ulvo_gui::App& cx) { return ulvo_gui::AnyView(cx.new_entity<Blank>(Blank{})); });
  // A reference to the global, so the checks below read its state after the second call.
  const auto& shown = harness.app().global<lib::Theme>();
  // The first round keeps the built-in light theme; the second puts a dark desktop theme on top,
  // since an owner palette could look like a change each time it is installed.
  for (bool omarchy : {false, true}) {
    if (omarchy) {
      OmarchyState state;
      state.read = true;
      state.name = "tokyo-night";
      state.palette = lib::builtin::dark_palette(true);
      state.dark = true;
      harness.app().set_global(state);
      apply_theme(harness.app(), true);
    }
    // Lets any fade from setting up run out, so that its frames are not counted against the
    // repeated call.
    harness.advance_ms(300);
    harness.run_until_idle();
    const auto version = shown.palette_version;
    const auto frames = window.frame_count();
    ulvo_test::LogCapture log;
    // As at every start, once the window's appearance is read.
    apply_theme(harness.app(), false);
    harness.advance_ms(300);
    harness.run_until_idle();
    // Three signs together rule out a hidden change: the palette version stands still, no frame is
    // drawn and the library logs nothing.
    EXPECT_EQ(shown.palette_version, version) << "omarchy " << omarchy;
    EXPECT_EQ(window.frame_count(), frames) << "omarchy " << omarchy;
    EXPECT_THAT(log.messages(kLibTarget), IsEmpty()) << "omarchy " << omarchy;
  }
}

TEST_F(ThemeTest, ReducedMotionSetsBothFlagsAndSaysSo) {
  // The fixture has already cleared this variable, so the override has to be set here, after it.
  ulvo_test::ScopedEnv reduce("ULVO_REDUCE_MOTION", "1");
  ShellFixture::install_globals(app.app());
  ulvo_test::LogCapture log;
  apply_reduce_motion(app.app());
  app.run_until_idle();
  // The GUI library and the component theme keep separate flags; were only one set, some
  // animations would go on.
  EXPECT_TRUE(ulvo_gui::reduced_motion(app.app()));
  EXPECT_TRUE(theme().reduced_motion);
  EXPECT_THAT(log.messages(kLogTarget), ElementsAre("theme: reduced motion on"));
}

TEST_F(ThemeTest, TheThirdChoiceStoresSystem) {
  ShellFixture::install_globals(app.app());
  // Another choice is stored first, so that System has to replace a value instead of merely
  // matching the default.
  choose_appearance(1, app.app());
  app.run_until_idle();
  choose_appearance(2, app.app());
  app.run_until_idle();
  EXPECT_THAT(ulvo_test::read_file(suite_file()), ::testing::HasSubstr("\"appearance\": \"system\""));
  // `init_settings` has not run here, so the new value reaches the global through the choice
  // itself and not by reading the file back.
  EXPECT_EQ(app->global<settings::Current>().settings.appearance, Appearance::System);
}

}  // namespace
}  // namespace ulvo_ui::theme
