/*
 * Turns a button's settings and the global Theme into an element. The colour and measure functions
 * are free functions so that the icon button can share them. Rendering goes inside out: first the
 * row of icons, label and key hint, then the box around it with its size, border and corners, then
 * the focus and click behaviour from pressable, and last the accessible role, name and
 * description. The description is written by pressable, so that call has to come before the last
 * step.
 */
#include "components/src/buttons/button.h"

#include <array>

#include "components/src/buttons/pressable.h"
#include "components/src/motion/spinner.h"
#include "components/src/theme.h"
#include "components/src/typography/keys.h"
#include "libs/ulvo-gui/accessibility.h"
#include "libs/ulvo-gui/app.h"
#include "libs/ulvo-gui/div.h"

namespace ulvo_components::buttons::button {

using primitives::icon::Icon;
using theme::palette::mix_colors;
using ulvo_gui::AnyElement;
using ulvo_gui::App;
using ulvo_gui::div;
using ulvo_gui::Hsla;
using ulvo_gui::rems;
using ulvo_gui::Window;

namespace {

// Alpha 0 paints nothing, but a border in this colour still takes its pixel, so variants with and
// without a visible border have the same size.
constexpr Hsla kNone{0, 0, 0, 0};

// The size's enum value is the index, so the figures must stand in the order Small, Medium, Large.
float by_size(ButtonSize size, std::array<float, 3> figures) { return figures[static_cast<std::size_t>(size)]; }
// Density 0 takes a step off, 1 changes nothing, and 2 or more adds a step.
float by_density(std::uint8_t density, float step) {
  return density == 0 ? -step : density >= 2 ? step : 0;
}

}  // namespace

// The braces fill ButtonColors by position: background, hover, pressed, text, border. All are the
// same type, so a swapped pair would still compile.
ButtonColors button_colors(ButtonVariant variant, const theme::palette::Palette& p) {
  switch (variant) {
    case ButtonVariant::Primary:
      return {p.accent, p.accent_hover, mix_colors(p.accent_hover, p.on_accent, 0.12f), p.on_accent, kNone};
    case ButtonVariant::Secondary: return {p.surface, p.hover, p.active, p.fg, p.border};
    case ButtonVariant::Outline: return {kNone, p.hover, p.active, p.fg, p.border_strong};
    case ButtonVariant::Ghost: return {kNone, p.hover, p.active, p.fg, kNone};
    // Subtle rests on the fill other variants use for hover, so its states sit one step further on
    // and the pressed one needs a mixed colour.
    case ButtonVariant::Subtle: return {p.hover, p.active, mix_colors(p.active, p.border_strong, 0.5f), p.fg, kNone};
    case ButtonVariant::Success:
      return {p.success, mix_colors(p.success, p.fg, 0.14f), mix_colors(p.success, p.fg, 0.24f), p.on_accent, kNone};
    case ButtonVariant::Danger:
      return {p.danger, mix_colors(p.danger, p.fg, 0.14f), mix_colors(p.danger, p.fg, 0.24f), p.on_accent, kNone};
    // No fill in any state: a link shows hovering by the underline that pressable draws in the
    // text colour.
    case ButtonVariant::Link: return {kNone, kNone, kNone, p.link, kNone};
  }
  return {};
}

// From 24 - 4 = 20 for Small at density 0 to 32 + 4 = 36 for Large at density 2.
float button_height_px(ButtonSize size, std::uint8_t density) { return by_size(size, {24, 28, 32}) + by_density(density, 4); }
float button_padding_px(ButtonSize size, std::uint8_t density) { return by_size(size, {8, 12, 16}) + by_density(density, 2); }

std::string key_hint_text(std::string_view keystroke, std::uint8_t style) {
  auto labels = typography::keys::modifier_label(typography::keys::keystroke_parts(keystroke, style), style);
  std::string joined;
  for (const std::string& label : labels) {
    // Testing the joined text keeps a "+" from the front: labels "Ctrl" and "Enter" become
    // "Ctrl+Enter", or "CtrlEnter" in the symbol style.
    if (!joined.empty() && style != typography::keys::kSymbolStyle) joined += "+";
    joined += label;
  }
  return joined;
}

AnyElement Button::render(Window& window, App& app) {
  const theme::Theme& theme = app.global<theme::Theme>();
  ButtonColors colors = button_colors(variant_, theme.palette);
  // Icon and Spinner take the size as a number, 0 to 2, so the order of ButtonSize matters to them
  // too.
  auto glyph_size = static_cast<std::uint8_t>(size_);

  // The zero minimum width is repeated on the label's box and on the root: a flex item otherwise
  // refuses to get narrower than its content, and the label would never be cut.
  auto content = div().flex().flex_row().min_w(ulvo_gui::px(0)).items_center().gap(rems(0.375f));
  if (icon_ != IconName::None) content = std::move(content).child(Icon(icon_).size(glyph_size).color(colors.text));
  // One line, as high as the button: a label with too little room is cut, never wrapped out of it.
  if (!label_.empty()) content = std::move(content).child(div().min_w(ulvo_gui::px(0)).child(ulvo_gui::text(label_).truncate()));
  if (trailing_icon_ != IconName::None)
    content = std::move(content).child(Icon(trailing_icon_).size(glyph_size).color(colors.text));
  if (key_hint_)
    content = std::move(content).child(div().pl(rems(0.25f)).font_weight(400).text_color(ulvo_gui::fade(colors.text, 0.55f))
                                           .child(key_hint_text(*key_hint_, theme.window_controls)));

  float padding = variant_ == ButtonVariant::Link ? 0 : button_padding_px(size_, theme.density);
  // Pixel figures are divided by 16 to become rems, so they follow the window's rem size: a height
  // of 28 is 1.75 rem. The border alone stays in pixels.
  auto radius = rems(6 * theme.radius_scale / 16);
  auto root = div().id(id_).flex().flex_row().flex_grow(0).flex_shrink(1).min_w(ulvo_gui::px(0)).items_center()
                  .justify_center().gap(rems(0.375f)).h(rems(button_height_px(size_, theme.density) / 16))
                  .padding_x(rems(padding / 16)).border(ulvo_gui::px(1)).border_color(colors.border)
                  .text_size(rems(by_size(size_, {12, 13, 14}) * theme.text_scale / 16)).font_weight(500)
                  .text_color(colors.text).bg(colors.background);
  // In a joined row the outer corners alone are rounded. Middle and Last drop their left border,
  // since the right border of the button before them already draws the shared edge.
  switch (position_) {
    case GroupPosition::First: root = std::move(root).rounded_tl(radius).rounded_bl(radius); break;
    case GroupPosition::Middle: root = std::move(root).border_l(ulvo_gui::px(0)); break;
    case GroupPosition::Last: root = std::move(root).rounded_tr(radius).rounded_br(radius).border_l(ulvo_gui::px(0)); break;
    case GroupPosition::Alone: root = std::move(root).rounded(radius); break;
  }
  if (full_width_) root = std::move(root).w_full();
  if (busy_) {
    // The hidden content keeps the button's size under the spinner.
    auto spinner = motion::spinner::Spinner(ulvo_gui::ElementId(id_, "spinner")).size(glyph_size).color(colors.text);
    // The root is made relative so that the spinner's absolute layer covers exactly this button;
    // being out of the flow, the layer adds no width.
    root = std::move(root).relative().child(std::move(content).invisible())
               .child(div().absolute().inset(ulvo_gui::px(0)).flex().items_center().justify_center().child(std::move(spinner)));
  } else {
    root = std::move(root).child(std::move(content));
  }
  std::string description;
  // The callback is moved out here, so one Button object serves one render.
  root = pressable(std::move(root),
                   Pressable{id_, colors, unavailable_, busy_, variant_ == ButtonVariant::Link, focus_, std::move(on_click_)},
                   description, window, app);
  auto described = ulvo_gui::accessible(std::move(root), ulvo_gui::AccessibleRole::Button).name(label_);
  return AnyElement(std::move(described).description(std::move(description)));
}

}  // namespace ulvo_components::buttons::button
