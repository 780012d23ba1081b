/*
 * Copies the theme's shadow colour and replaces its alpha for each shadow; light mode gets the
 * fainter, tighter pair, any other mode the stronger one.
 */
#include "components/src/overlays/shadows.h"

namespace ulvo_components::overlays {

std::array<ulvo_gui::BoxShadow, 2> card_shadows(const theme::Theme& theme) {
  auto shade = [&](float alpha) {
    ulvo_gui::Hsla color = theme.palette.shadow;
    color.a = alpha;
    return color;
  };
  if (theme.mode == theme::ThemeMode::Light) return {{{shade(0.04f), {0, 2}, 4, 0}, {shade(0.14f), {0, 16}, 40, 0}}};
  return {{{shade(0.30f), {0, 4}, 8, 0}, {shade(0.55f), {0, 20}, 48, 0}}};
}

}  // namespace ulvo_components::overlays
