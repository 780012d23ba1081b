/*
 * Drives theme changes on a simulated clock and checks the palette, its version and the number of
 * window refreshes. A change sets the mode at once; a fade then writes a blended palette every 8
 * ms for 280 ms and refreshes the windows with each write. The tests call run_until_idle between a
 * change and advance_ms, so that the fade is under way before the clock moves. A newer change,
 * animated or immediate, ends the fade that was running. The last test follows a fade in a window,
 * by its frame count and a final pixel.
 */
#include "components/src/theme.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include "libs/ulvo-gui/testing/test_app.h"
#include "libs/ulvo-gui/testing/window_harness.h"
#include "libs/ulvo-gui/tests/window_fixture.h"
#include "tests/support/log_capture.h"

namespace ulvo_components::theme {
namespace {

using builtin::dark_palette;
using builtin::light_palette;

class ThemeTest : public ::testing::Test {
 protected:
  ThemeTest() {
    theme_init(app_.app());
    refreshes_ = app_->on_refresh_windows([this] { ++refreshed_; });
  }

  const Theme& theme() { return app_->global<Theme>(); }
  // The palette a fade from `from` to `to` shows at its step `k` (8 ms each) of 280 ms.
  static Palette at_step(const Palette& from, const Palette& to, int k) {
    // Step 1 gives 8 / 280, about 0.029, and step 35 gives exactly 1, where min holds any later
    // step. The tests compare palettes for equality without a tolerance, so this has to follow the
    // same float arithmetic as the fade.
    float t = std::min(static_cast<float>(8 * k) / 280.0f, 1.0f);
    return palette::lerp_palette(from, to, ease_in_out_cubic(t));
  }

  // Members are destroyed in reverse order, so the subscription goes first, before the counter its
  // callback writes to and before the app.
  ulvo_gui::testing::TestApp app_;
  int refreshed_ = 0;
  ulvo_gui::Subscription refreshes_;
};

TEST_F(ThemeTest, StartsLightWithTheTablesValues) {
  EXPECT_EQ(theme().palette, light_palette(false));
  EXPECT_EQ(theme().palette_version, 0u);
  EXPECT_EQ(theme().mode, ThemeMode::Light);
  EXPECT_EQ(theme().density, 1);
  EXPECT_EQ(theme().window_controls, 2);
  EXPECT_EQ(theme().ui_font, "Inter");
  EXPECT_EQ(theme().mono_font, "JetBrains Mono");
  EXPECT_FALSE(theme().owner_palettes[0] || theme().owner_palettes[1]);
}

TEST_F(ThemeTest, AModeChangeEasesOverThirtyFiveStepsOnTheClock) {
  ulvo_test::LogCapture log;
  set_theme_mode(ThemeMode::Dark, app_.app());
  EXPECT_EQ(theme().mode, ThemeMode::Dark);
  EXPECT_EQ(theme().palette, light_palette(false));  // nothing moves before the first step
  app_.run_until_idle();
  app_.advance_ms(8);
  EXPECT_EQ(theme().palette, at_step(light_palette(false), dark_palette(false), 1));
  app_.advance_ms(264);  // step 34, 272 ms
  EXPECT_EQ(theme().palette, at_step(light_palette(false), dark_palette(false), 34));
  // One step before the end the palette is still a blend; only step 35 lands on the exact target.
  EXPECT_NE(theme().palette, dark_palette(false));
  app_.advance_ms(8);
  EXPECT_EQ(theme().palette, dark_palette(false));
  // 280 / 8 = 35 steps, with one refresh each.
  EXPECT_EQ(refreshed_, 35);
  app_.advance_ms(100);
  EXPECT_EQ(refreshed_, 35);  // the fade has ended
  EXPECT_EQ(log.messages(), std::vector<std::string>{"theme: mode -> Dark"});
  EXPECT_EQ(log.records()[0].target, "ulvo_components::theme");
}

TEST_F(ThemeTest, ASecondChangeMidFadeContinuesFromTheScreenAndWins) {
  set_theme_mode(ThemeMode::Dark, app_.app());
  app_.run_until_idle();
  app_.advance_ms(100);  // twelve steps, the last at 96 ms
  Palette blend = theme().palette;
  EXPECT_EQ(blend, at_step(light_palette(false), dark_palette(false), 12));
  // 96 / 280 is about 0.343, and 4 × 0.343³ is about 0.16, so the blend is still mostly light when
  // the second change comes.
  EXPECT_LT(ease_in_out_cubic(96.0f / 280.0f), 0.2f);

  set_theme_mode(ThemeMode::Light, app_.app());
  app_.run_until_idle();
  int before = refreshed_;
  // The first fade's step 13 would fall at 104 ms, inside this stretch from 100 to 108 ms, so a
  // fade that was still alive would raise the count by 2.
  app_.advance_ms(8);
  // Only the second fade writes: its first step starts from the blend.
  EXPECT_EQ(refreshed_, before + 1);
  EXPECT_EQ(theme().palette, at_step(blend, light_palette(false), 1));
  app_.advance_ms(300);
  EXPECT_EQ(theme().palette, light_palette(false));
  // The version counts changes, not writes: two changes give 2, however many steps were written.
  EXPECT_EQ(theme().palette_version, 2u);
}

TEST_F(ThemeTest, ReducedMotionSwitchesInOneWrite) {
  app_->update_global<Theme>([](Theme& theme, ulvo_gui::App&) { theme.reduced_motion = true; });
  set_theme_mode(ThemeMode::Dark, app_.app());
  app_.run_until_idle();
  // Even the single write waits for the first 8 ms step: after 7 ms the old palette is still
  // shown, and 1 ms later the new one is complete.
  app_.advance_ms(7);
  EXPECT_EQ(theme().palette, light_palette(false));
  app_.advance_ms(1);
  EXPECT_EQ(theme().palette, dark_palette(false));
  app_.advance_ms(100);
  // The total of 1 also shows that setting the flag through update_global asked for no refresh.
  EXPECT_EQ(refreshed_, 1);
}

TEST_F(ThemeTest, AtOnceStopsTheRunningFade) {
  ulvo_test::LogCapture log;
  set_theme_mode(ThemeMode::Dark, app_.app());
  app_.run_until_idle();
  app_.advance_ms(40);
  set_theme_mode_now(ThemeMode::Light, app_.app());
  // The immediate change has written the palette by the time it returns, without any advance of
  // the clock.
  EXPECT_EQ(theme().palette, light_palette(false));
  // Read after the immediate change, so that only refreshes from a leftover fade could raise the
  // count.
  int before = refreshed_;
  app_.advance_ms(300);
  EXPECT_EQ(theme().palette, light_palette(false));
  EXPECT_EQ(refreshed_, before);
  EXPECT_EQ(log.messages(), (std::vector<std::string>{"theme: mode -> Dark", "theme: mode -> Light, at once"}));
}

TEST_F(ThemeTest, OwnerPalettesReplaceTheBuiltInOnesWhole) {
  ulvo_test::LogCapture log;
  set_theme_mode_now(ThemeMode::Dark, app_.app());
  // A dark palette with another accent, given to the light mode, equals neither built-in palette,
  // so a match below can only come from the owner's.
  Palette owner = dark_palette(false);
  owner.accent = palette::hex_color("ff00ff");
  set_mode_palette(ThemeMode::Light, owner, app_.app());
  app_.run_until_idle();
  app_.advance_ms(300);
  EXPECT_EQ(theme().palette, dark_palette(false));  // a fade between equal dark palettes
  // Slot 0 belongs to the light mode. The owner's palette is stored at once even though the dark
  // mode is showing.
  EXPECT_EQ(theme().owner_palettes[0], owner);

  app_->update_global<Theme>([](Theme& theme, ulvo_gui::App&) {
    theme.high_contrast = true;
    theme.alternate_categorical = true;
  });
  set_theme_mode(ThemeMode::Light, app_.app());
  app_.run_until_idle();
  app_.advance_ms(300);
  EXPECT_EQ(theme().palette, owner);  // neither flag applies to an owner palette

  // Passing nullopt removes the owner's palette. Now both flags count: high contrast selects
  // light_palette(true), and the alternate flag replaces its categorical colours alone.
  set_mode_palette(ThemeMode::Light, std::nullopt, app_.app());
  app_.run_until_idle();
  app_.advance_ms(300);
  Palette target = light_palette(true);
  target.categorical = palette::derive_categorical_colors(builtin::light_alternate_categorical());
  EXPECT_EQ(theme().palette, target);
  EXPECT_EQ(theme_target_palette(theme()), target);

  EXPECT_EQ(log.messages(), (std::vector<std::string>{
                                "theme: mode -> Dark, at once",
                                "theme: Light palette -> the owner's",
                                "theme: mode -> Light",
                                "theme: Light palette -> Ulvo's",
                            }));
}

TEST_F(ThemeTest, TheSameModeAgainStillFades) {
  set_theme_mode(ThemeMode::Light, app_.app());
  // The version rises before any step has run. An unchanged mode takes no short cut: all 35 steps
  // are written although both ends are equal.
  EXPECT_EQ(theme().palette_version, 1u);
  app_.run_until_idle();
  app_.advance_ms(300);
  EXPECT_EQ(refreshed_, 35);
  EXPECT_EQ(theme().palette, light_palette(false));
}

TEST(Easing, CubicInOut) {
  EXPECT_EQ(ease_in_out_cubic(0), 0);
  // The first half is 4t³, so 0.25 gives 4 × 0.015625 = 0.0625. The second half mirrors it, so
  // 0.75 gives 1 - 0.0625 = 0.9375.
  EXPECT_FLOAT_EQ(ease_in_out_cubic(0.25f), 0.0625f);
  EXPECT_FLOAT_EQ(ease_in_out_cubic(0.5f), 0.5f);
  EXPECT_FLOAT_EQ(ease_in_out_cubic(0.75f), 0.9375f);
  EXPECT_EQ(ease_in_out_cubic(1), 1);
  EXPECT_EQ(fmt_theme_mode(ThemeMode::Dark), "Dark");
  EXPECT_EQ(fmt_theme_mode(ThemeMode::Light), "Light");
}

// A window that shows the theme's colours draws again at every step of a fade, and ends in the
// target palette.
TEST(ThemeInAWindow, EveryFadeStepRedrawsTheWindow) {
  ulvo_gui::testing::WindowHarness harness;
  theme_init(harness.app());
  ulvo_gui::testing::open_fn(harness, [](ulvo_gui::Window&, ulvo_gui::App& app) {
    // The colour is read from the global on each build, so a redraw picks up the current blend.
    return ulvo_gui::AnyElement(ulvo_gui::div().size_full().bg(app.global<Theme>().palette.surface));
  }, {40, 30});
  // Taken once the window is open, so the frames of the opening are not counted.
  auto frames = harness.window().frame_count();
  set_theme_mode(ThemeMode::Dark, harness.app());
  harness.run_until_idle();
  for (int step = 1; step <= 35; ++step) {
    // Moving one step at a time lets each write be matched with exactly one frame.
    harness.advance_ms(8);
    EXPECT_EQ(harness.window().frame_count(), frames + step) << "step " << step;
  }
  harness.advance_ms(100);  // the fade has ended: nothing more to draw
  EXPECT_EQ(harness.window().frame_count(), frames + 35);
  auto dark = dark_palette(false).surface.to_rgba();
  // The point is the middle of the 40 by 30 window. The tolerance below is two levels of 255,
  // which leaves room for rounding to 8-bit channels.
  QColor shown = harness.render().pixelColor(20, 15);
  EXPECT_NEAR(shown.redF(), dark.r, 2.0 / 255);
  EXPECT_NEAR(shown.greenF(), dark.g, 2.0 / 255);
  EXPECT_NEAR(shown.blueF(), dark.b, 2.0 / 255);
}

}  // namespace
}  // namespace ulvo_components::theme
