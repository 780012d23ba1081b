#pragma once
// The `Theme` global: the palette components draw with now, the font families, the scale
// factors, the light or dark mode and the flags that change the palette or shorten animations.
// A change of mode or palette cross-fades the palette from what is on screen to the new target
// on the framework's clock; a newer change raises `palette_version`, which ends an older fade at
// its next step without a write.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "components/src/theme/builtin.h"
#include "components/src/theme/palette.h"
#include "libs/ulvo-gui/scheduler.h"

namespace ulvo_gui {
class App;
}

namespace ulvo_components::theme {

using palette::Palette;

enum class ThemeMode : std::uint8_t { Light = 0, Dark = 1 };

// "Light" or "Dark".
std::string_view fmt_theme_mode(ThemeMode mode);

struct Theme {
  // The application's own palette of a mode, indexed by the mode; it replaces the built-in one.
  std::array<std::optional<Palette>, 2> owner_palettes;
  std::string ui_font = "Inter";
  std::string mono_font = "JetBrains Mono";
  std::uint64_t palette_version = 0;
  Palette palette = builtin::light_palette(false);
  float radius_scale = 1.0f;
  float text_scale = 1.0f;
  ThemeMode mode = ThemeMode::Light;
  bool high_contrast = false;
  bool alternate_categorical = false;
  bool reduced_motion = false;
  std::uint8_t density = 1;          // size step 0, 1 or 2
  std::uint8_t window_controls = 2;  // the style window controls use when they follow the theme
};

// How long a palette fade takes, and how often it steps.
inline constexpr ulvo_gui::Duration kFadeDuration = std::chrono::milliseconds(280);
inline constexpr ulvo_gui::Duration kReducedFadeDuration = std::chrono::milliseconds(1);
inline constexpr ulvo_gui::Duration kFadeStep = std::chrono::milliseconds(8);

// Installs the `Theme` global with its starting values.
void theme_init(ulvo_gui::App& app);

// Sets the mode and fades to its palette (also when the mode does not change).
void set_theme_mode(ThemeMode mode, ulvo_gui::App& app);
// Sets the mode and its palette at once; a running fade writes nothing more.
void set_theme_mode_now(ThemeMode mode, ulvo_gui::App& app);
// Stores (or, with nothing, clears) the owner palette of `mode`, then fades to the target.
void set_mode_palette(ThemeMode mode, std::optional<Palette> palette, ulvo_gui::App& app);
// Starts a fade from the palette on screen to the target of the current mode; returns at once.
void refresh_theme(ulvo_gui::App& app);

// The palette of the theme's mode: the owner's when present, else the built-in one with the
// theme's high-contrast and alternate-categorical flags.
Palette theme_target_palette(const Theme& theme);

// The eased fraction of a fade at its linear fraction t (cubic ease-in-out).
float ease_in_out_cubic(float t);

}  // namespace ulvo_components::theme
