/*
 * Turns two constant tables of hexadecimal seeds, one per mode, into complete palettes. Both
 * public palette functions hand their table to `build`, which converts the roles by position,
 * derives the categorical, terminal and syntax colours, and last applies the high-contrast
 * replacements. The alternate categorical seeds stay out of `build`: they are handed out raw, for
 * a caller to derive and put in place of the normal set. Nothing here changes after start-up, so
 * calls may come in any order.
 */
#include "components/src/theme/builtin.h"

namespace ulvo_components::theme::builtin {

namespace {

using palette::hex_color;
using palette::Palette;

// One seed per role, in the palette's field order; eight digits carry an alpha byte.
struct Seed {
  std::uint32_t value;
  // The number alone cannot tell the two forms apart: 0x00000080 is black at alpha 0x80, but the
  // same value read as six digits would be the opaque blue 000080.
  bool alpha;
};
constexpr Seed rgb(std::uint32_t value) { return {value, false}; }
constexpr Seed rgba(std::uint32_t value) { return {value, true}; }

// The seeds of one mode. Position is the sole link between a seed and its colour, so an insertion
// or a swap here needs the same change in `build`. A list that is too long does not compile, but
// one that is too short does: the language fills the tail with zeros, which `build` would turn
// into opaque black.
struct ModeSeeds {
  std::array<Seed, 36> roles;
  std::array<std::uint32_t, 16> terminal;
  std::array<std::uint32_t, 8> categorical;
  std::array<std::uint32_t, 8> alternate_categorical;
  std::array<std::uint32_t, 13> syntax;
  // fg_muted, fg_subtle, border, border_strong
  std::array<std::uint32_t, 4> high_contrast;
};

constexpr ModeSeeds kLight{
    .roles = {rgb(0xfcfaf7), rgb(0xffffff), rgb(0xf6f4f1), rgb(0xffffff), rgb(0xf2f0ed),
              rgb(0xe9e7e5), rgb(0xe1dfdd), rgb(0xcccac8), rgb(0x181613), rgb(0x605d5a),
              rgb(0x696764), rgb(0xacaaa8), rgb(0x181613), rgb(0x302d2b), rgb(0xfcfaf7),
              rgb(0xffffff), rgb(0x3772bb), rgb(0x2863ab), rgba(0x3772bb33), rgb(0x267b4c),
              rgb(0xa25f12), rgb(0xba3e38), rgb(0x2e69b2), rgb(0xe7f9ec), rgb(0xfef2dd),
              rgb(0xffefec), rgb(0xebf4ff), rgba(0x18161352), rgba(0x0e0d0bf8), rgba(0xffffffb3),
              rgba(0xfcfaf7b8), rgb(0x181613), rgb(0x181613), rgb(0xfcfaf7), rgb(0xffffff),
              rgb(0x181613)},
    .terminal = {0x181613, 0xa34942, 0x287c42, 0x8c5f00, 0x346aac, 0x875093, 0x007c84, 0xacaaa8,
                 0x605d5a, 0xbd6158, 0x439458, 0xa57710, 0x4c82c6, 0xa067ac, 0x00959c, 0xcccac8},
    .categorical = {0x5182c1, 0x009589, 0xaa732b, 0xb8636b, 0x8572bb, 0x539156, 0xb66946, 0x138db1},
    .alternate_categorical = {0x0240b1, 0x08a399, 0xcd8017, 0x844954, 0xa276e3, 0x184606, 0xb84f10,
                              0x20789d},
    .syntax = {0x714ca6, 0x317a45, 0xa3591b, 0x696764, 0x2863ab, 0x1e7777, 0xaa5529, 0xa14759,
               0xa14759, 0x9f5d12, 0x605d5a, 0x605d5a, 0x181613},
    .high_contrast = {0x44423f, 0x575552, 0xa6a4a2, 0x82807d},
};

// Same positions as the light table. An entry must keep its place even where two neighbours share
// a value, as indexes 5 and 6 (`active` and `border`) do here.
constexpr ModeSeeds kDark{
    .roles = {rgb(0x252525), rgb(0x2c2c2c), rgb(0x202020), rgb(0x323232), rgb(0x383838),
              rgb(0x3f3f3f), rgb(0x3f3f3f), rgb(0x555555), rgb(0xf3f1f0), rgb(0xc4c2c0),
              rgb(0xacaaa8), rgb(0x5c5a58), rgb(0xf3f1f0), rgb(0xd9d7d5), rgb(0x252525),
              rgb(0xffffff), rgb(0x69a1e8), rgb(0x7eb1f3), rgba(0x69a1e84d), rgb(0x6bbc89),
              rgb(0xe8b45e), rgb(0xe5756e), rgb(0x77abec), rgb(0x182c1f), rgb(0x342611),
              rgb(0x3a1d1b), rgb(0x19273a), rgba(0x00000080), rgba(0x000000f8), rgba(0xffffff10),
              rgba(0x252525b8), rgb(0x000000), rgb(0x4a4a4a), rgb(0xf3f1f0), rgb(0xf3f1f0),
              rgb(0x181613)},
    .terminal = {0x3f3f3f, 0xe1897f, 0x6fb880, 0xc99d4e, 0x74a7e8, 0xc38ecf, 0x35b9c0, 0xafadab,
                 0x5c5a58, 0xfda297, 0x89d298, 0xe3b667, 0x8dc1ff, 0xdda7ea, 0x56d3da, 0xf3f1f0},
    .categorical = {0x79a7e2, 0x4eb9ad, 0xcd995c, 0xdc8a90, 0xa998dd, 0x7cb57d, 0xd9906f, 0x56b2d4},
    .alternate_categorical = {0x3471e3, 0x57b6b2, 0xf6a537, 0xde545a, 0x9d8dec, 0xc4ecb7, 0xffd93d,
                              0x52dafe},
    .syntax = {0xbba3e8, 0x8ac596, 0xeaab78, 0xacaaa8, 0x85b6e9, 0x84c9c8, 0xeda382, 0xe29fa9,
               0xe29fa9, 0xe1b671, 0xafadab, 0xafadab, 0xf3f1f0},
    .high_contrast = {0xcfcdcb, 0xafadab, 0x6a6966, 0x858380},
};

// Fills the plain palette first and then overwrites a few roles, so the high-contrast variant
// shares whatever it does not replace.
Palette build(const ModeSeeds& seeds, bool high_contrast) {
  Palette built{};
  const auto& r = seeds.roles;
  // The index counts through the `roles` list from 0. In the light table `role(18)` is
  // rgba(0x3772bb33), so `selection` gets the colour 3772bb at alpha 0x33 / 255 = 0.2.
  auto role = [&](std::size_t i) { return hex_color(r[i].value, r[i].alpha); };
  built.bg = role(0);
  built.surface = role(1);
  built.sunken = role(2);
  built.overlay = role(3);
  built.hover = role(4);
  built.active = role(5);
  built.border = role(6);
  built.border_strong = role(7);
  built.fg = role(8);
  built.fg_muted = role(9);
  built.fg_subtle = role(10);
  built.fg_disabled = role(11);
  built.accent = role(12);
  built.accent_hover = role(13);
  built.on_accent = role(14);
  built.on_media = role(15);
  built.focus = role(16);
  built.link = role(17);
  built.selection = role(18);
  built.success = role(19);
  built.warning = role(20);
  built.danger = role(21);
  built.info = role(22);
  built.success_subtle = role(23);
  built.warning_subtle = role(24);
  built.danger_subtle = role(25);
  built.info_subtle = role(26);
  built.backdrop = role(27);
  built.media_backdrop = role(28);
  built.shimmer = role(29);
  built.glass = role(30);
  built.shadow = role(31);
  built.tooltip_bg = role(32);
  built.tooltip_fg = role(33);
  built.paper = role(34);
  built.ink = role(35);

  // The normal set goes in whatever the theme's flags say; `theme_target_palette` overwrites it
  // when the alternate set is asked for.
  built.categorical = palette::derive_categorical_colors(seeds.categorical);
  built.terminal = palette::derive_terminal_colors(seeds.terminal);

  const auto& x = seeds.syntax;
  auto syntax = [&](std::size_t i) { return hex_color(x[i], false); };
  // Aggregate initialisation follows the declaration order of `Syntax`, so reordering its fields
  // would silently move colours: index 10 lands in `operator_` because that is the eleventh field.
  built.syntax = palette::Syntax{syntax(0), syntax(1), syntax(2),  syntax(3),  syntax(4),
                                 syntax(5), syntax(6), syntax(7),  syntax(8),  syntax(9),
                                 syntax(10), syntax(11), syntax(12)};

  // This must follow the role assignments above, which would otherwise put the plain values back.
  // In the light mode `border` goes from e1dfdd to the darker a6a4a2.
  if (high_contrast) {
    built.fg_muted = hex_color(seeds.high_contrast[0], false);
    built.fg_subtle = hex_color(seeds.high_contrast[1], false);
    built.border = hex_color(seeds.high_contrast[2], false);
    built.border_strong = hex_color(seeds.high_contrast[3], false);
    // Glass becomes the opaque background instead of a translucent tint: in the light mode fcfaf7
    // at alpha 0xb8 turns into plain fcfaf7. It copies `built.bg`, so `bg` has to be set by now.
    built.glass = built.bg;
  }
  return built;
}

}  // namespace

Palette light_palette(bool high_contrast) { return build(kLight, high_contrast); }
Palette dark_palette(bool high_contrast) { return build(kDark, high_contrast); }

// The references point into constants with static storage, so they stay valid for the whole run.
const std::array<std::uint32_t, 8>& light_alternate_categorical() { return kLight.alternate_categorical; }
const std::array<std::uint32_t, 8>& dark_alternate_categorical() { return kDark.alternate_categorical; }

}  // namespace ulvo_components::theme::builtin
