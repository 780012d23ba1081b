#pragma once
// The library's two built-in palettes, light and dark, each with a high-contrast variant, and
// the alternate categorical sets of each mode. Every colour comes from a hexadecimal seed.

#include <array>
#include <cstdint>

#include "components/src/theme/palette.h"

namespace ulvo_components::theme::builtin {

palette::Palette light_palette(bool high_contrast);
palette::Palette dark_palette(bool high_contrast);

// The seeds that replace a built-in palette's categorical colours when the theme asks for the
// alternate set.
const std::array<std::uint32_t, 8>& light_alternate_categorical();
const std::array<std::uint32_t, 8>& dark_alternate_categorical();

}  // namespace ulvo_components::theme::builtin
