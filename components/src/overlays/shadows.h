#pragma once
// The shadow pair of the library's floating cards (the dialog's card, the palette's panel): close
// and far, from the palette's `shadow` colour with each shadow's own alpha, stronger in dark mode.
//
//   for (const BoxShadow& shadow : card_shadows(theme)) card = std::move(card).shadow(shadow);

#include <array>

#include "components/src/theme.h"
#include "libs/ulvo-gui/style.h"

namespace ulvo_components::overlays {

std::array<ulvo_gui::BoxShadow, 2> card_shadows(const theme::Theme& theme);

}  // namespace ulvo_components::overlays
