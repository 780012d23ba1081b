#pragma once
// The palette: every colour a component of the library draws, in one plain value (16 terminal
// colours, 8 categorical colours, 36 named roles and the 13 syntax colours), and the colour
// arithmetic the theme and the views are built on. All of it is pure: nothing here reads or
// changes shared state.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "libs/ulvo-gui/color.h"

namespace ulvo_components::theme::palette {

using Color = ulvo_gui::Hsla;

struct Syntax {
  Color keyword;
  Color string;
  Color number;
  Color comment;
  Color function;
  Color type_name;
  Color constant;
  Color property;
  Color tag;
  Color attribute;
  Color operator_;  // named "operator" in lookups
  Color punctuation;
  Color variable;

  bool operator==(const Syntax&) const = default;
};

struct Palette {
  std::array<Color, 16> terminal;   // ANSI order: black, red, … white, then the bright eight
  std::array<Color, 8> categorical;  // for telling apart the items of one kind

  Color bg;
  Color surface;
  Color sunken;
  Color overlay;
  Color hover;
  Color active;
  Color border;
  Color border_strong;
  Color fg;
  Color fg_muted;
  Color fg_subtle;
  Color fg_disabled;
  Color accent;
  Color accent_hover;
  Color on_accent;
  Color on_media;
  Color focus;
  Color link;
  Color selection;
  Color success;
  Color warning;
  Color danger;
  Color info;
  Color success_subtle;
  Color warning_subtle;
  Color danger_subtle;
  Color info_subtle;
  Color backdrop;
  Color media_backdrop;
  Color shimmer;
  Color glass;
  Color shadow;
  Color tooltip_bg;
  Color tooltip_fg;
  Color paper;
  Color ink;

  Syntax syntax;

  bool operator==(const Palette&) const = default;
};

// The names of the 36 role colours, in field order.
std::span<const std::string_view> role_names();
// The names of the 13 syntax colours, in field order.
std::span<const std::string_view> syntax_names();

// A colour written as RRGGBB (opaque) or RRGGBBAA. Seeds are constants of the program, so any
// other form is a programming error.
Color hex_color(std::uint32_t seed, bool with_alpha);
Color hex_color(std::string_view seed);

std::array<Color, 16> derive_terminal_colors(const std::array<std::uint32_t, 16>& seeds);
std::array<Color, 8> derive_categorical_colors(const std::array<std::uint32_t, 8>& seeds);

// The role colour of that name (byte for byte); any other name stops the program.
Color palette_color(const Palette& palette, std::string_view name);
// The syntax colour of that name; any other name stops the program.
Color syntax_color(const Syntax& syntax, std::string_view name);

// The colour at `opacity` (0..1) of its own alpha: a row tint, a half-strength fill.
inline Color with_opacity(Color color, float opacity) {
  color.a *= opacity;
  return color;
}

// The colour a fraction t of the way from a to b in RGB; exactly a at t <= 0 and b at t >= 1.
Color mix_colors(Color a, Color b, float t);
// The opaque colour that `color`, drawn with its alpha over an opaque background, shows.
Color composite_over(Color color, Color background);
// The WCAG 2 contrast ratio, 1 to 21; alpha is ignored.
float contrast_ratio(Color a, Color b);

Syntax lerp_syntax(const Syntax& from, const Syntax& to, float t);
Palette lerp_palette(const Palette& from, const Palette& to, float t);

}  // namespace ulvo_components::theme::palette
