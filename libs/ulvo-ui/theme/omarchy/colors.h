#pragma once
// The colours of an Omarchy desktop theme: its hand-written `colors.toml` read with a small line
// grammar of its own (not a TOML reader), the colours the app needs picked by fixed alias lists,
// and from them a complete palette whose text colours are pushed until they read well on the
// surfaces they are drawn on. Both steps are pure; a theme that cannot be read or made readable
// is refused as a whole.
//
//   auto colors = parse_colors_toml(text, light_marker);   // OmarchyColors or the error
//   auto palette = omarchy_palette(*colors);               // OmarchyPalette or the error

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "components/src/theme/palette.h"
#include "libs/ulvo-base/error.h"

namespace ulvo_ui::theme::omarchy::colors {

inline constexpr std::string_view kLogTarget = "ulvo_ui::theme::omarchy::colors";

using ulvo_components::theme::palette::Color;
using ulvo_components::theme::palette::Palette;

struct OmarchyColors {
  std::optional<Color> accent;
  std::optional<Color> red, green, yellow, blue, magenta, cyan;
  // When absent from the file, the plain colour mixed a fifth of the way to white.
  std::optional<Color> bright_red, bright_green, bright_yellow, bright_blue, bright_magenta, bright_cyan;
  std::optional<Color> orange;  // the yellow when the file has none
  Color background;
  Color foreground;
  Color bright_foreground;  // the foreground when the file has none
  Color selection;          // the background when the file has none
  bool is_dark = false;

  bool operator==(const OmarchyColors&) const = default;
};

// Reads the file's text; `light_marker` tells whether the theme's "light.mode" file exists.
// Lines it cannot use are skipped with a warning; the errors are a missing background or
// foreground, a colour that is not "#rrggbb", and a mode that is neither "dark" nor "light".
ulvo_base::Result<OmarchyColors> parse_colors_toml(std::string_view text, bool light_marker);

struct OmarchyPalette {
  Palette palette;
  // The colours the theme lacks, in the order red, green, yellow, blue, magenta, cyan, accent.
  std::vector<std::string_view> missing_colors;
};

// The full palette of the theme, or the first contrast check it fails ("fg on bg reads 3.10:1,
// needs 4.5:1").
ulvo_base::Result<OmarchyPalette> omarchy_palette(const OmarchyColors& colors);

// The first of the candidates from `color` toward `target`, then from `target` toward `extreme`,
// in steps of 1/20, whose contrast with every background is at least `minimum`; `extreme` when
// none is.
Color readable_color(Color color, Color target, std::span<const Color> backgrounds, float minimum, Color extreme);

}  // namespace ulvo_ui::theme::omarchy::colors
