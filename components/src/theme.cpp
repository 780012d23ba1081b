/*
 * Keeps the shared `Theme` global up to date and animates its palette. `set_theme_mode` and
 * `set_mode_palette` store their change and call `refresh_theme`, which raises `palette_version`,
 * snapshots the current palette and its target, and spawns a detached task that writes one blend
 * per step. `set_theme_mode_now` writes the target itself, without a task. `theme_init` installs
 * the global the others update, so it comes first.
 */
#include "components/src/theme.h"

#include <algorithm>

#include "libs/ulvo-base/log.h"
#include "libs/ulvo-gui/app.h"

namespace ulvo_components::theme {

namespace {

constexpr std::string_view kTarget = "ulvo_components::theme";

struct Fade {
  Palette from;
  Palette to;
  std::uint64_t version;
  ulvo_gui::Instant start;
  ulvo_gui::Duration duration;
};

// Whole seconds and the rest are converted apart, then added: 280 ms gives 0 + 280000000 / 1e9 =
// 0.28.
float seconds(ulvo_gui::Duration duration) {
  auto whole = std::chrono::duration_cast<std::chrono::seconds>(duration);
  auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(duration - whole);
  return static_cast<float>(whole.count()) + static_cast<float>(nanos.count()) / 1e9f;
}

// Both parameters are taken by value because the coroutine frame must own them: it lives on after
// the call that started it has returned.
ulvo_gui::Task<void> theme_transition_task(Fade fade, ulvo_gui::AsyncApp cx) {
  for (;;) {
    co_await cx.foreground().timer(kFadeStep);
    ulvo_gui::App& app = cx.app();
    // A start later than now counts as no time elapsed. A late timer cannot overshoot either, as t
    // stops at 1 and that step lands on the target.
    auto elapsed = std::max(app.now() - fade.start, ulvo_gui::Duration::zero());
    float t = std::min(seconds(elapsed) / seconds(fade.duration), 1.0f);
    // A newer change has started its own fade: this one ends without a write.
    if (app.global<Theme>().palette_version != fade.version) co_return;
    app.update_global<Theme>([&](Theme& theme, ulvo_gui::App& app) {
      theme.palette = palette::lerp_palette(fade.from, fade.to, ease_in_out_cubic(t));
      app.refresh_windows();
    });
    if (t >= 1) co_return;
  }
}

}  // namespace

std::string_view fmt_theme_mode(ThemeMode mode) { return mode == ThemeMode::Dark ? "Dark" : "Light"; }

float ease_in_out_cubic(float t) {
  // The halves meet at 0.5: t = 0.25 gives 4 * 0.015625 = 0.0625, and t = 0.75 gives u = 0.5 and 1
  // - 0.0625 = 0.9375. At t = 1, u is 0 and the result exactly 1.
  if (t < 0.5f) return 4 * t * t * t;
  float u = 2 - 2 * t;
  return u * u * u * -0.5f + 1;
}

Palette theme_target_palette(const Theme& theme) {
  const auto& owner = theme.owner_palettes[static_cast<std::size_t>(theme.mode)];
  // An owner palette is returned as stored; neither flag below alters it.
  if (owner) return *owner;
  bool dark = theme.mode == ThemeMode::Dark;
  Palette target = dark ? builtin::dark_palette(theme.high_contrast) : builtin::light_palette(theme.high_contrast);
  if (theme.alternate_categorical)
    target.categorical = palette::derive_categorical_colors(
        dark ? builtin::dark_alternate_categorical() : builtin::light_alternate_categorical());
  return target;
}

void theme_init(ulvo_gui::App& app) { app.set_global(Theme{}); }

void set_theme_mode(ThemeMode mode, ulvo_gui::App& app) {
  ulvo_base::log::info(kTarget, "theme: mode -> {}", fmt_theme_mode(mode));
  app.update_global<Theme>([&](Theme& theme, ulvo_gui::App&) { theme.mode = mode; });
  refresh_theme(app);
}

void set_theme_mode_now(ThemeMode mode, ulvo_gui::App& app) {
  ulvo_base::log::info(kTarget, "theme: mode -> {}, at once", fmt_theme_mode(mode));
  app.update_global<Theme>([&](Theme& theme, ulvo_gui::App& app) {
    theme.mode = mode;
    // A fade waiting on its timer holds the older number and so stops. The mode is set before this
    // because `theme_target_palette` reads it.
    ++theme.palette_version;
    theme.palette = theme_target_palette(theme);
    app.refresh_windows();
  });
}

void set_mode_palette(ThemeMode mode, std::optional<Palette> palette, ulvo_gui::App& app) {
  ulvo_base::log::info(kTarget, "theme: {} palette -> {}", fmt_theme_mode(mode),
                       palette ? "the owner's" : "Ulvo's");
  app.update_global<Theme>([&](Theme& theme, ulvo_gui::App&) {
    theme.owner_palettes[static_cast<std::size_t>(mode)] = std::move(palette);
  });
  refresh_theme(app);
}

void refresh_theme(ulvo_gui::App& app) {
  Fade fade = app.update_global<Theme>([&](Theme& theme, ulvo_gui::App& app) {
    ++theme.palette_version;
    // The start is the palette on screen, perhaps half blended, so a fade that interrupts another
    // begins without a jump.
    return Fade{theme.palette, theme_target_palette(theme), theme.palette_version, app.now(),
                theme.reduced_motion ? kReducedFadeDuration : kFadeDuration};
  });
  app.spawn([fade = std::move(fade)](ulvo_gui::AsyncApp cx) { return theme_transition_task(fade, cx); })
      .detach();
}

}  // namespace ulvo_components::theme
