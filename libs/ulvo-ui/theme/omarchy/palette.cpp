// The palette half of the desktop colours: surfaces mixed from the theme's background toward its
// foreground, text-like colours searched until they read on the surfaces they are drawn on, the
// colours the theme lacks taken from the built-in palette of its mode, and a last round of
// contrast checks that refuses a palette some text would not read on.
#include <array>

#include <fmt/format.h>

#include "components/src/theme/builtin.h"
#include "libs/ulvo-ui/theme/omarchy/colors.h"

namespace ulvo_ui::theme::omarchy::colors {

namespace palette = ulvo_components::theme::palette;
using palette::composite_over;
using palette::contrast_ratio;
using palette::mix_colors;

namespace {

const Color kWhite{0, 0, 1, 1};
const Color kBlack{0, 0, 0, 1};
constexpr int kSteps = 20;

bool passes(Color color, std::span<const Color> backgrounds, float minimum) {
  for (Color background : backgrounds)
    if (contrast_ratio(color, background) < minimum) return false;
  return true;
}

float smallest_ratio(Color color, std::span<const Color> backgrounds) {
  // 21 is the ratio of black to white, the highest there is, so the first background's ratio can
  // take its place. An empty list gives 21.
  float smallest = 21;
  for (Color background : backgrounds) smallest = std::min(smallest, contrast_ratio(color, background));
  return smallest;
}

struct Check {
  std::string name;
  Color color;
  std::vector<std::pair<std::string_view, Color>> backgrounds;
  float minimum;
};

ulvo_base::Status run_checks(const std::vector<Check>& checks) {
  for (const Check& check : checks) {
    for (const auto& [role, background] : check.backgrounds) {
      // The colour is laid over the background first, so that a translucent one is measured as it
      // is seen. The comparison uses the unrounded ratio: 4.498 fails, though the message prints
      // it as 4.50.
      float ratio = contrast_ratio(composite_over(check.color, background), background);
      if (ratio >= check.minimum) continue;
      return ulvo_base::Error(ulvo_base::ErrorKind::InvalidData,
                              fmt::format("{} on {} reads {:.2f}:1, needs {}:1", check.name, role, ratio,
                                          static_cast<double>(check.minimum)));
    }
  }
  return {};
}

// Needed even after the searches: readable_color returns its extreme when nothing passes, and
// on_accent, accent_hover and tooltip_fg do not go through it at all.
std::vector<Check> final_checks(const Palette& p) {
  auto role = [&p](std::string_view name) { return std::pair{name, palette::palette_color(p, name)}; };
  std::vector<Check> checks;
  const std::vector<std::pair<std::string_view, Color>> six{role("bg"),    role("surface"), role("sunken"),
                                                            role("overlay"), role("hover"), role("active")};
  for (std::string_view name : {"fg", "fg_muted", "fg_subtle"})
    checks.push_back({std::string(name), palette::palette_color(p, name), six, 4.5f});
  checks.push_back({"link", p.link, {role("bg"), role("surface"), role("sunken")}, 4.5f});
  checks.push_back({"on_accent", p.on_accent, {role("accent"), role("accent_hover")}, 4.5f});
  checks.push_back({"tooltip_fg", p.tooltip_fg, {role("tooltip_bg")}, 4.5f});
  for (std::string_view name : {"success", "warning", "danger", "info"}) {
    std::string subtle = std::string(name) + "_subtle";
    checks.push_back({std::string(name), palette::palette_color(p, name), {role("bg"), role(subtle)}, 4.5f});
  }
  for (std::string_view name : palette::syntax_names()) {
    checks.push_back({fmt::format("syntax.{}", name), palette::syntax_color(p.syntax, name),
                      {role("surface"), role("sunken"), role("hover")}, 4.5f});
  }
  checks.push_back({"focus", p.focus, {role("bg"), role("surface")}, 3.0f});
  for (std::size_t i = 0; i < p.categorical.size(); ++i)
    checks.push_back({fmt::format("chart hue {}", i), p.categorical[i], {role("bg")}, 3.0f});
  return checks;
}

}  // namespace

Color readable_color(Color color, Color target, std::span<const Color> backgrounds, float minimum, Color extreme) {
  // Step 0 is the colour itself, so one that already reads comes back unchanged, and otherwise the
  // earliest step that passes wins. If k = 3 is the first to pass, the result lies 0.15 of the way
  // to the target.
  for (int k = 0; k <= kSteps; ++k) {
    Color candidate = mix_colors(color, target, static_cast<float>(k) / kSteps);
    if (passes(candidate, backgrounds, minimum)) return candidate;
  }
  // Starts at 1, since step 0 would be the target, which the first loop has just tried.
  for (int k = 1; k <= kSteps; ++k) {
    Color candidate = mix_colors(target, extreme, static_cast<float>(k) / kSteps);
    if (passes(candidate, backgrounds, minimum)) return candidate;
  }
  return extreme;
}

// The stages depend on one another: the surfaces come first, then the extreme and the text colour
// t measured against them, then the other colours, whose searches head for t. Moving a stage up
// would measure against colours not yet settled.
ulvo_base::Result<OmarchyPalette> omarchy_palette(const OmarchyColors& colors) {
  const Palette base = colors.is_dark ? ulvo_components::theme::builtin::dark_palette(false)
                                      : ulvo_components::theme::builtin::light_palette(false);
  // A field not assigned below keeps its built-in value. base itself stays untouched, as the
  // fallbacks are read from it.
  Palette p = base;
  const Color bg = colors.background;
  const Color f = colors.foreground;
  p.bg = bg;
  p.surface = mix_colors(bg, f, 0.04f);
  p.overlay = mix_colors(bg, f, 0.06f);
  p.sunken = mix_colors(bg, f, 0.08f);
  p.hover = mix_colors(bg, f, 0.08f);
  p.active = mix_colors(bg, f, 0.14f);
  p.border = mix_colors(bg, f, 0.16f);
  p.border_strong = mix_colors(bg, f, 0.32f);
  const std::array<Color, 6> surfaces{p.bg, p.surface, p.overlay, p.sunken, p.hover, p.active};
  // Chosen by measured contrast, not by is_dark, so a theme that calls itself light over dark
  // surfaces still gets white. The worst surface counts for each candidate, as text must read on
  // all six.
  const Color extreme = smallest_ratio(kWhite, surfaces) > smallest_ratio(kBlack, surfaces) ? kWhite : kBlack;
  auto readable = [extreme](Color c, Color target, std::span<const Color> backgrounds, float minimum) {
    return readable_color(c, target, backgrounds, minimum, extreme);
  };
  const Color t = readable(f, extreme, surfaces, 4.5f);

  OmarchyPalette out;
  auto resolve = [&out](const std::optional<Color>& theirs, Color fallback, std::string_view name) {
    if (theirs) return *theirs;
    out.missing_colors.push_back(name);
    return fallback;
  };
  // The order of these calls is the order of missing_colors, so red to accent must stay in
  // sequence.
  const Color red = resolve(colors.red, base.danger, "red");
  const Color green = resolve(colors.green, base.success, "green");
  const Color yellow = resolve(colors.yellow, base.warning, "yellow");
  const Color blue = resolve(colors.blue, base.info, "blue");
  const Color magenta = resolve(colors.magenta, base.categorical[4], "magenta");
  const Color cyan = resolve(colors.cyan, base.categorical[1], "cyan");
  // A missing orange is not reported; it takes the yellow, which may already be the fallback.
  const Color orange = colors.orange.value_or(yellow);
  // The theme's blue stands in for a missing accent, so "accent" is reported when both are absent,
  // next to "blue".
  const Color accent = resolve(colors.accent ? colors.accent : colors.blue, base.accent, "accent");

  p.fg = t;
  // The muted and subtle colours are faded toward the background, then searched back toward t,
  // which passes wherever the main text does. The disabled colour gets neither a search nor a
  // final check.
  p.fg_muted = readable(mix_colors(t, bg, 0.25f), t, surfaces, 4.5f);
  p.fg_subtle = readable(mix_colors(t, bg, 0.45f), t, surfaces, 4.5f);
  p.fg_disabled = mix_colors(t, bg, 0.65f);
  p.accent = accent;
  // By the WCAG formula a colour's ratios to white and to black multiply to 21, so the better one
  // is at least about 4.58 and on_accent meets 4.5 on an opaque accent.
  const bool white_on_accent = contrast_ratio(kWhite, accent) > contrast_ratio(kBlack, accent);
  p.on_accent = white_on_accent ? kWhite : kBlack;
  const Color opposite = white_on_accent ? kBlack : kWhite;
  const Color toward_text = mix_colors(accent, t, 0.12f);
  const Color toward_opposite = mix_colors(accent, opposite, 0.12f);
  // The hover colour moves toward the text if on_accent still reads there, else away from
  // on_accent. Failing both, it equals the accent and hovering shows no change.
  p.accent_hover = contrast_ratio(p.on_accent, toward_text) >= 4.5f       ? toward_text
                   : contrast_ratio(p.on_accent, toward_opposite) >= 4.5f ? toward_opposite
                                                                          : accent;
  const std::array<Color, 2> bg_and_surface{bg, p.surface};
  p.focus = readable(accent, t, bg_and_surface, 3.0f);
  p.link = readable(accent, t, surfaces, 4.5f);
  p.selection = colors.selection;
  // The tinted fills come first, because status measures each colour on its own fill as well as on
  // the background.
  p.success_subtle = mix_colors(bg, green, 0.16f);
  p.warning_subtle = mix_colors(bg, yellow, 0.16f);
  p.danger_subtle = mix_colors(bg, red, 0.16f);
  p.info_subtle = mix_colors(bg, blue, 0.16f);
  auto status = [&](Color c, Color subtle) {
    const std::array<Color, 2> under{bg, subtle};
    return readable(c, t, under, 4.5f);
  };
  p.success = status(green, p.success_subtle);
  p.warning = status(yellow, p.warning_subtle);
  p.danger = status(red, p.danger_subtle);
  p.info = status(blue, p.info_subtle);
  p.tooltip_bg = t;
  p.tooltip_fg = bg;

  const std::array<Color, 1> only_bg{bg};
  // Slots 1 and 4 hold cyan and magenta, the same slots their built-in fallbacks are taken from.
  const std::array<Color, 8> chart_hues{blue, cyan, yellow, red, magenta, green, orange, colors.bright_cyan.value_or(cyan)};
  for (std::size_t i = 0; i < chart_hues.size(); ++i) p.categorical[i] = readable(chart_hues[i], t, only_bg, 3.0f);

  // The sixteen ANSI colours in their fixed order, eight normal and then eight bright. The hues go
  // in as resolved, without a contrast search, and a missing bright one repeats its plain colour.
  p.terminal = {bg,
                red,
                green,
                yellow,
                blue,
                magenta,
                cyan,
                t,
                p.fg_subtle,
                colors.bright_red.value_or(red),
                colors.bright_green.value_or(green),
                colors.bright_yellow.value_or(yellow),
                colors.bright_blue.value_or(blue),
                colors.bright_magenta.value_or(magenta),
                colors.bright_cyan.value_or(cyan),
                colors.bright_foreground};

  auto r = [&](Color c) { return readable(c, t, surfaces, 4.5f); };
  // Filled by position, so the order must follow the fields of Syntax. fg_subtle, fg_muted and t
  // were already searched against the same surfaces and need no second pass.
  p.syntax = palette::Syntax{r(magenta), r(green), r(orange), p.fg_subtle, r(blue),    r(yellow), r(orange),
                             r(cyan),    r(red),   r(yellow), r(cyan),     p.fg_muted, t};

  // A failed check drops the whole palette, along with the list of missing colours.
  if (auto checked = run_checks(final_checks(p)); !checked) return checked.error();
  out.palette = p;
  return out;
}

}  // namespace ulvo_ui::theme::omarchy::colors
