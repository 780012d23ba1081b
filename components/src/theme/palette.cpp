/*
 * Converts seeds to colours, looks colours up by name, and blends, composites and compares them.
 * Two tables of name and member pointer drive the name lists, the lookups and the blending of
 * roles and syntax colours, so these agree on names and order. Colours are held as HSLA, but the
 * arithmetic goes through RGBA and converts back. An unknown name or a malformed text seed ends in
 * `fatal`, not in a fallback colour.
 */
#include "components/src/theme/palette.h"

#include <cmath>

#include <fmt/format.h>

#include "libs/ulvo-base/panic.h"

namespace ulvo_components::theme::palette {

namespace {

using ulvo_gui::Hsla;
using ulvo_gui::Rgba;

// Pairs a lookup name with a pointer to the member, so one loop can read or write each listed role
// of any `Palette`.
struct RoleField {
  std::string_view name;
  Color Palette::*field;
};

// A role added to `Palette` needs a row here, and the array sizes raised with it: without one it
// has no name, lookups stop the program, and `lerp_palette` leaves it out of the blend.
constexpr std::array<RoleField, 36> kRoles{{
    {"bg", &Palette::bg},
    {"surface", &Palette::surface},
    {"sunken", &Palette::sunken},
    {"overlay", &Palette::overlay},
    {"hover", &Palette::hover},
    {"active", &Palette::active},
    {"border", &Palette::border},
    {"border_strong", &Palette::border_strong},
    {"fg", &Palette::fg},
    {"fg_muted", &Palette::fg_muted},
    {"fg_subtle", &Palette::fg_subtle},
    {"fg_disabled", &Palette::fg_disabled},
    {"accent", &Palette::accent},
    {"accent_hover", &Palette::accent_hover},
    {"on_accent", &Palette::on_accent},
    {"on_media", &Palette::on_media},
    {"focus", &Palette::focus},
    {"link", &Palette::link},
    {"selection", &Palette::selection},
    {"success", &Palette::success},
    {"warning", &Palette::warning},
    {"danger", &Palette::danger},
    {"info", &Palette::info},
    {"success_subtle", &Palette::success_subtle},
    {"warning_subtle", &Palette::warning_subtle},
    {"danger_subtle", &Palette::danger_subtle},
    {"info_subtle", &Palette::info_subtle},
    {"backdrop", &Palette::backdrop},
    {"media_backdrop", &Palette::media_backdrop},
    {"shimmer", &Palette::shimmer},
    {"glass", &Palette::glass},
    {"shadow", &Palette::shadow},
    {"tooltip_bg", &Palette::tooltip_bg},
    {"tooltip_fg", &Palette::tooltip_fg},
    {"paper", &Palette::paper},
    {"ink", &Palette::ink},
}};

// The name is kept apart from the member because the two can differ: "operator" is a C++ keyword,
// so its field is `operator_`.
struct SyntaxField {
  std::string_view name;
  Color Syntax::*field;
};

constexpr std::array<SyntaxField, 13> kSyntax{{
    {"keyword", &Syntax::keyword},
    {"string", &Syntax::string},
    {"number", &Syntax::number},
    {"comment", &Syntax::comment},
    {"function", &Syntax::function},
    {"type_name", &Syntax::type_name},
    {"constant", &Syntax::constant},
    {"property", &Syntax::property},
    {"tag", &Syntax::tag},
    {"attribute", &Syntax::attribute},
    {"operator", &Syntax::operator_},
    {"punctuation", &Syntax::punctuation},
    {"variable", &Syntax::variable},
}};

// Built at compile time into static storage, so the spans returned by `role_names` never dangle.
constexpr auto kRoleNames = [] {
  std::array<std::string_view, 36> names{};
  for (std::size_t i = 0; i < names.size(); ++i) names[i] = kRoles[i].name;
  return names;
}();

constexpr auto kSyntaxNames = [] {
  std::array<std::string_view, 13> names{};
  for (std::size_t i = 0; i < names.size(); ++i) names[i] = kSyntax[i].name;
  return names;
}();

// [[noreturn]] lets the lookups end in this call without returning a colour.
[[noreturn]] void no_color(std::string_view record, std::string_view name) {
  ulvo_base::fatal(fmt::format("no {} color {}", record, name));
}

// Undoes the sRGB transfer curve, since luminance is a weighted sum of linear light. Dark channels
// use the straight segment, the others the power curve; 1 maps to 1.
float linear(float channel) {
  return channel <= 0.04045f ? channel / 12.92f : std::pow((channel + 0.055f) / 1.055f, 2.4f);
}

float luminance(Color color) {
  Rgba rgb = color.to_rgba();
  // The weights add up to 1, so white has luminance 1 and black 0.
  return 0.2126f * linear(rgb.r) + 0.7152f * linear(rgb.g) + 0.0722f * linear(rgb.b);
}

}  // namespace

std::span<const std::string_view> role_names() { return kRoleNames; }
std::span<const std::string_view> syntax_names() { return kSyntaxNames; }

Color hex_color(std::uint32_t seed, bool with_alpha) {
  // Takes the byte that starts at bit `shift` and scales it to 0..1. With alpha, 0x3772bb33 gives
  // red 0x37, green 0x72, blue 0xbb and alpha 0x33 / 255 = 0.2. Without alpha, the top byte is
  // ignored.
  auto byte = [&](int shift) { return static_cast<float>((seed >> shift) & 0xff) / 255.0f; };
  if (with_alpha) return Hsla::from_rgba(Rgba{byte(24), byte(16), byte(8), byte(0)});
  return Hsla::from_rgba(Rgba{byte(16), byte(8), byte(0), 1.0f});
}

Color hex_color(std::string_view seed) {
  // At most eight digits of four bits each fit the 32-bit value exactly, so the shifts below lose
  // nothing.
  if (seed.size() != 6 && seed.size() != 8)
    ulvo_base::fatal(fmt::format("a colour seed has 6 or 8 digits: {}", seed));
  std::uint32_t value = 0;
  for (char c : seed) {
    int digit = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                       : -1;
    if (digit < 0) ulvo_base::fatal(fmt::format("a colour seed is not hexadecimal: {}", seed));
    // Each digit moves the earlier ones up by four bits: "1a" gives 1, then 1 * 16 + 10 = 26.
    value = value << 4 | static_cast<std::uint32_t>(digit);
  }
  return hex_color(value, seed.size() == 8);
}

std::array<Color, 16> derive_terminal_colors(const std::array<std::uint32_t, 16>& seeds) {
  std::array<Color, 16> colors;
  for (std::size_t i = 0; i < seeds.size(); ++i) colors[i] = hex_color(seeds[i], false);
  return colors;
}

std::array<Color, 8> derive_categorical_colors(const std::array<std::uint32_t, 8>& seeds) {
  std::array<Color, 8> colors;
  for (std::size_t i = 0; i < seeds.size(); ++i) colors[i] = hex_color(seeds[i], false);
  return colors;
}

Color palette_color(const Palette& palette, std::string_view name) {
  for (const auto& role : kRoles)
    if (role.name == name) return palette.*role.field;
  no_color("Palette", name);
}

Color syntax_color(const Syntax& syntax, std::string_view name) {
  for (const auto& entry : kSyntax)
    if (entry.name == name) return syntax.*entry.field;
  no_color("Syntax", name);
}

Color mix_colors(Color a, Color b, float t) {
  // The ends return the input itself, skipping the RGBA round trip and its rounding, so the last
  // step of a fade equals its target exactly.
  if (t <= 0) return a;
  if (t >= 1) return b;
  Rgba x = a.to_rgba();
  Rgba y = b.to_rgba();
  // Each channel, alpha included, moves in a straight line: from 0.2 to 1.0 at t = 0.25 gives 0.4.
  auto lerp = [t](float from, float to) { return from + (to - from) * t; };
  return Hsla::from_rgba(Rgba{lerp(x.r, y.r), lerp(x.g, y.g), lerp(x.b, y.b), lerp(x.a, y.a)});
}

Color composite_over(Color color, Color background) {
  Rgba top = color.to_rgba();
  Rgba under = background.to_rgba();
  float alpha = top.a;
  // Weights the top colour by its alpha and the background by the rest: 0 over 1 at alpha 0.2
  // shows 0.8. The background's own alpha plays no part.
  auto over = [alpha](float c, float u) { return c * alpha + u * (1 - alpha); };
  return Hsla::from_rgba(Rgba{over(top.r, under.r), over(top.g, under.g), over(top.b, under.b), 1.0f});
}

float contrast_ratio(Color a, Color b) {
  float la = luminance(a);
  float lb = luminance(b);
  // The lighter colour goes on top, so the order of the arguments does not matter and the ratio is
  // at least 1. White and black give 1.05 / 0.05 = 21.
  if (la < lb) std::swap(la, lb);
  return (la + 0.05f) / (lb + 0.05f);
}

Syntax lerp_syntax(const Syntax& from, const Syntax& to, float t) {
  Syntax mixed;
  for (const auto& entry : kSyntax) mixed.*entry.field = mix_colors(from.*entry.field, to.*entry.field, t);
  return mixed;
}

// Covers the palette in four groups: two arrays by index, the roles through `kRoles`, and the
// syntax colours through `kSyntax`. A field outside these groups would need a blend of its own
// here.
Palette lerp_palette(const Palette& from, const Palette& to, float t) {
  Palette mixed;
  for (std::size_t i = 0; i < mixed.terminal.size(); ++i)
    mixed.terminal[i] = mix_colors(from.terminal[i], to.terminal[i], t);
  for (std::size_t i = 0; i < mixed.categorical.size(); ++i)
    mixed.categorical[i] = mix_colors(from.categorical[i], to.categorical[i], t);
  for (const auto& role : kRoles) mixed.*role.field = mix_colors(from.*role.field, to.*role.field, t);
  mixed.syntax = lerp_syntax(from.syntax, to.syntax, t);
  return mixed;
}

}  // namespace ulvo_components::theme::palette
