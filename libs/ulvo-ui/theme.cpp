/*
 * Turns the suite settings, their environment overrides, the desktop theme and the system
 * appearance into the component library's palettes and mode. init_theme puts these inputs into app
 * globals and then calls apply_theme, which reads them back, so the globals must exist first. A
 * later change of the window's appearance runs apply_theme again, this time with a cross-fade.
 * Reduced motion goes its own way: a background probe answers later and set_reduce_motion writes
 * the result.
 */
#include "libs/ulvo-ui/theme.h"

#include <array>
#include <chrono>
#include <filesystem>
#include <optional>
#include <utility>

#include "libs/ulvo-base/log.h"
#include "libs/ulvo-gui/animation.h"
#include "libs/ulvo-gui/app.h"
#include "libs/ulvo-gui/appearance.h"
#include "libs/ulvo-gui/window.h"
#include "libs/ulvo-platform/accessibility.h"
#include "libs/ulvo-platform/apps.h"
#include "libs/ulvo-platform/env.h"
#include "libs/ulvo-ui/file_follow.h"
#include "libs/ulvo-ui/settings.h"
#include "libs/ulvo-ui/theme/watch.h"

namespace ulvo_ui::theme {

namespace lib = ulvo_components::theme;
using ulvo_platform::env::Flag;

namespace {

// How long a burst of changes of the desktop's settings file settles before gsettings is asked.
constexpr std::chrono::milliseconds kDesktopSettle{250};

// Both parameters are taken by value, since the coroutine goes on after its caller has returned.
// The flags are set after the await, through the app, not inside the background probe.
ulvo_gui::Task<void> probe_reduce_motion(ulvo_platform::settings::Motion motion, ulvo_gui::AsyncApp cx) {
  auto probe = [motion] { return ulvo_platform::accessibility::reduce_motion(motion); };
  bool reduce = co_await cx.background().spawn(probe);
  set_reduce_motion(reduce, cx.app());
}

struct AppearanceFollowing {
  ulvo_gui::Subscription observation;
};

// What is already in force is not set again: each setting starts a cross-fade that redraws every
// window for its whole length, even from a palette to the same one, and the theme is applied
// again at every start once the window's appearance is read.
void install_mode_palette(lib::ThemeMode mode, std::optional<lib::Palette> palette, ulvo_gui::App& app) {
  // The slots are indexed by the mode's enum value. nullopt equals nullopt, so clearing a mode
  // that has no owner palette does nothing either.
  if (app.global<lib::Theme>().owner_palettes[static_cast<std::size_t>(mode)] == palette) return;
  lib::set_mode_palette(mode, std::move(palette), app);
}

// The cross-fading path is skipped when the mode is already in force; the immediate one makes no
// such comparison.
void switch_mode(lib::ThemeMode mode, bool at_once, ulvo_gui::App& app) {
  if (at_once) lib::set_theme_mode_now(mode, app);
  else if (app.global<lib::Theme>().mode != mode) lib::set_theme_mode(mode, app);
}

}  // namespace

std::string_view mode_name(bool dark) { return dark ? "Dark" : "Light"; }

// Both values start from the saved settings, and an override replaces its own half. With dark
// saved, ULVO_APPEARANCE=light gives Light, while ULVO_APPEARANCE=Light matches no branch, is
// logged and leaves Dark.
std::pair<bool, Appearance> appearance_from_env(const ulvo_platform::settings::SuiteSettings& settings) {
  Appearance appearance = settings.appearance;
  if (auto text = ulvo_platform::env::env_text("ULVO_APPEARANCE")) {
    if (*text == "system") appearance = Appearance::System;
    else if (*text == "light") appearance = Appearance::Light;
    else if (*text == "dark") appearance = Appearance::Dark;
    else ulvo_base::log::warn(kLogTarget, "theme: ULVO_APPEARANCE={} is not system, light or dark, ignored", *text);
  }
  bool sync = settings.omarchy_sync;
  switch (ulvo_platform::env::env_flag("ULVO_OMARCHY_SYNC")) {
    case Flag::Yes: sync = true; break;
    case Flag::No: sync = false; break;
    case Flag::Unset: break;
  }
  return {sync, appearance};
}

void follow_desktop_appearance(ulvo_gui::App& app) {
  ulvo_gui::AppearanceSources sources;
  // The callback keeps a reference to the app, so the app must outlive whatever holds the sources.
  sources.follow_file = [&app](const std::filesystem::path& file, file_follow::Changed changed) {
    return file_follow::follow_file(file, kDesktopSettle, std::move(changed), app);
  };
  ulvo_gui::follow_system_appearance(app, std::move(sources));
}

void init_theme(ulvo_gui::App& app) {
  apply_reduce_motion(app);
  follow_desktop_appearance(app);
  auto [sync, appearance] = appearance_from_env(app.global<settings::Current>().settings);
  // Set before apply_theme reads them below. OmarchyState starts with read false, which keeps
  // apply_theme on the appearance branch until a theme has been read.
  app.set_global(ThemeSettings{sync, appearance});
  app.set_global(OmarchyState{});
  const auto folder = ulvo_platform::apps::omarchy_dir();
  app.set_global(OmarchyFolder{folder.has_value()});
  if (folder) watch::watch_omarchy(*folder, app);
  else ulvo_base::log::info(kLogTarget, "theme: no Omarchy on this machine");
  apply_theme(app, true);
}

void apply_theme(ulvo_gui::App& app, bool at_once) {
  const ThemeSettings inputs = app.global<ThemeSettings>();
  const OmarchyState& omarchy = app.global<OmarchyState>();
  // An explicit Light or Dark setting beats the desktop theme, even with following switched on.
  if (omarchy.read && inputs.appearance == Appearance::System && inputs.omarchy_sync) {
    const auto mode = omarchy.dark ? lib::ThemeMode::Dark : lib::ThemeMode::Light;
    const auto other = omarchy.dark ? lib::ThemeMode::Light : lib::ThemeMode::Dark;
    const std::string name = omarchy.name.value_or("unnamed");
    install_mode_palette(mode, omarchy.palette, app);
    // After a change from a dark desktop theme to a light one, the Dark slot would otherwise keep
    // the old theme's palette. Both slots are settled before the switch, so that the mode comes up
    // with its new colours.
    install_mode_palette(other, std::nullopt, app);
    // Telling the desktop the app's appearance is a request Linux desktops have no notion of.
    switch_mode(mode, at_once, app);
    ulvo_base::log::info(kLogTarget, "theme: omarchy {} applied, {}", name, mode_name(omarchy.dark));
    return;
  }
  install_mode_palette(lib::ThemeMode::Light, std::nullopt, app);
  install_mode_palette(lib::ThemeMode::Dark, std::nullopt, app);
  bool dark = false;
  switch (inputs.appearance) {
    case Appearance::System: dark = ulvo_gui::is_dark(ulvo_gui::system_appearance(app)); break;
    case Appearance::Light: dark = false; break;
    case Appearance::Dark: dark = true; break;
  }
  switch_mode(dark ? lib::ThemeMode::Dark : lib::ThemeMode::Light, at_once, app);
}

void apply_reduce_motion(ulvo_gui::App& app) {
  const auto motion = app.global<settings::Current>().settings.motion;
  app.spawn([motion](ulvo_gui::AsyncApp cx) { return probe_reduce_motion(motion, cx); }).detach();
}

void set_reduce_motion(bool reduce, ulvo_gui::App& app) {
  ulvo_gui::set_reduced_motion(app, reduce);
  app.update_global<lib::Theme>([&](lib::Theme& theme, ulvo_gui::App&) { theme.reduced_motion = reduce; });
  // The redraw is asked for after both flags are written, so that windows draw with the new value.
  app.refresh_windows();
  ulvo_base::log::info(kLogTarget, "theme: reduced motion {}", reduce ? "on" : "off");
}

void follow_window_appearance(ulvo_gui::Window& window) {
  // Kept with the window: the observation ends when the window goes.
  window.extension<AppearanceFollowing>().observation =
      ulvo_gui::observe_window_appearance(window, [](ulvo_gui::Window&, ulvo_gui::App& app) { apply_theme(app, false); });
}

// Saves the choice without applying the theme here. The texts are the same spellings that
// appearance_from_env accepts, and an index past the third is treated as fatal.
void choose_appearance(std::size_t option, ulvo_gui::App& app) {
  static constexpr std::array<std::string_view, 3> kTexts = {"light", "dark", "system"};
  if (option >= kTexts.size()) ulvo_base::fatal("an appearance option the settings window offers");
  settings::save_shared_setting("appearance", std::string(kTexts[option]), std::nullopt, app).detach();
}

}  // namespace ulvo_ui::theme
