/*
 * Draws the tooltip card from the current theme, with two shadows and an entrance that fades and
 * rises. The function returned by tooltip_view creates a new view entity on each call; the entity
 * keeps the text and makes a Tooltip from it whenever it renders. Colours, scales and shadows are
 * read from the theme during that render, not when the tooltip is declared.
 */
#include "components/src/primitives/tooltip.h"

#include "components/src/motion/timing.h"
#include "components/src/theme.h"
#include "libs/ulvo-gui/animation.h"
#include "libs/ulvo-gui/div.h"
#include "libs/ulvo-gui/view.h"

namespace ulvo_components::primitives::tooltip {

using ulvo_gui::AnyElement;
using ulvo_gui::App;
using ulvo_gui::rems;
using ulvo_gui::Window;

namespace {

struct TooltipView {
  std::string text;
  Tooltip render(Window&, ulvo_gui::Context<TooltipView>&) { return Tooltip(text); }
};

// The palette's shadow colour at a shadow's own alpha, straight below the box.
ulvo_gui::BoxShadow shadow(ulvo_gui::Hsla color, float offset, float blur, float alpha) {
  // Replaces the palette colour's alpha instead of multiplying it.
  color.a = std::clamp(alpha, 0.0f, 1.0f);
  return ulvo_gui::BoxShadow{color, {0, offset}, blur, 0};
}

}  // namespace

std::array<ulvo_gui::BoxShadow, 2> tooltip_shadows(const App& app) {
  const theme::Theme& theme = app.global<theme::Theme>();
  ulvo_gui::Hsla shade = theme.palette.shadow;
  // Any mode other than Light gets the stronger pair. The near shadow comes first and the far one
  // second, an order that render relies on by index.
  if (theme.mode != theme::ThemeMode::Light) return {shadow(shade, 2, 4, 0.3f), shadow(shade, 8, 24, 0.45f)};
  return {shadow(shade, 1, 2, 0.04f), shadow(shade, 6, 16, 0.08f)};
}

AnyElement Tooltip::render(Window&, App& app) {
  const theme::Theme& theme = app.global<theme::Theme>();
  ulvo_gui::Hsla fill = theme.palette.tooltip_bg, ink = theme.palette.tooltip_fg;
  // Both are pixel sizes divided by 16 to give rems: at a scale of 1 the radius is 0.375 rem and
  // the text 0.75 rem.
  float radius = 6 * theme.radius_scale / 16, size = 12 * theme.text_scale / 16;
  std::array<ulvo_gui::BoxShadow, 2> shadows = tooltip_shadows(app);
  ulvo_gui::BoxShadow near = shadows[0], far = shadows[1];
  ulvo_gui::Animation entrance{motion::motion_duration(std::chrono::milliseconds(120), app), false,
                               motion::ease_out_cubic};
  // Fades in while rising the last 4 px.
  auto entering = ulvo_gui::with_animation("tooltip-in", std::move(entrance), [=, text = text_](float e) {
    // At e = 0 the card is transparent and 4 px low, at 0.5 half opaque and 2 px low, at 1 opaque
    // and in place. The closure holds copies, including its own text, so it does not depend on
    // this component still existing.
    return ulvo_gui::div().id("tooltip-card").max_w(rems(16)).padding_y(rems(0.25f)).padding_x(rems(0.5f)).rounded(rems(radius))
        .bg(fill).text_color(ink).text_size(rems(size)).shadow(near).shadow(far).opacity(e)
        .mt(ulvo_gui::px((1 - e) * 4)).child(text);
  });
  // The gap of 1.125 rem, 18 px at 16 px per rem, sits on the outer box, so the animation does not
  // alter it.
  return AnyElement(ulvo_gui::div().pt(rems(1.125f)).child(std::move(entering)));
}

std::function<ulvo_gui::AnyView(Window&, App&)> tooltip_view(std::string text) {
  return [text = std::move(text)](Window&, App& app) {
    // The text is copied, not moved, so the function can be called again for a later tooltip.
    return ulvo_gui::AnyView(app.new_entity<TooltipView>(TooltipView{text}));
  };
}

}  // namespace ulvo_components::primitives::tooltip
