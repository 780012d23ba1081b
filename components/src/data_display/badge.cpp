/*
 * Builds two kinds of small label, a compact badge and a taller tag that can be removed, from one
 * shared table of tone colours. Both read the theme at build time: density picks the height, and
 * text size and corner radius are scaled separately. The tag adds what interaction and long text
 * need, namely a shrinking label and a remove box that exists only when a callback was given.
 */
#include "components/src/data_display/badge.h"

#include <algorithm>
#include <array>

#include "components/src/theme.h"
#include "libs/ulvo-gui/app.h"
#include "libs/ulvo-gui/div.h"

namespace ulvo_components::data_display::badge {

using ulvo_gui::px;
using ulvo_gui::rems;

// Neutral is the one tone whose last three colours differ from each other; Accent uses the
// on-accent colour for them, and the rest their own strong colour on its subtle background.
ToneColors tone_colors(BadgeTone tone, const Palette& p) {
  switch (tone) {
    case BadgeTone::Neutral: return {p.hover, p.fg, p.fg_muted, p.fg_subtle};
    case BadgeTone::Accent: return {p.accent, p.on_accent, p.on_accent, p.on_accent};
    case BadgeTone::Info: return {p.info_subtle, p.info, p.info, p.info};
    case BadgeTone::Success: return {p.success_subtle, p.success, p.success, p.success};
    case BadgeTone::Warning: return {p.warning_subtle, p.warning, p.warning, p.warning};
    case BadgeTone::Danger: return {p.danger_subtle, p.danger, p.danger, p.danger};
  }
  // Reached only by a value outside the enum, which then looks like Neutral.
  return {p.hover, p.fg, p.fg_muted, p.fg_subtle};
}

// Density 0, 1 and 2 give 15, 18 and 21 px at a 16 px rem; larger values take the last entry.
float badge_height(std::uint8_t density) {
  constexpr std::array<float, 3> kHeights{0.9375f, 1.125f, 1.3125f};
  return kHeights[std::min<std::size_t>(density, 2)];
}

ulvo_gui::AnyElement Badge::render(ulvo_gui::Window&, ulvo_gui::App& app) {
  const theme::Theme& theme = app.global<theme::Theme>();
  ToneColors colors = tone_colors(tone_, theme.palette);
  auto root = ulvo_gui::div()
                  .flex()
                  .flex_row()
                  .flex_none()
                  .items_center()
                  .gap(rems(0.25f))
                  .padding_x(rems(0.375f))
                  .h(rems(badge_height(theme.density)))
                  .rounded(rems(0.25f * theme.radius_scale))
                  .bg(colors.background)
                  .text_size(rems(11.0f / 16.0f * theme.text_scale))
                  .font_weight(500)
                  .text_color(colors.badge_foreground);
  // Added before the text so that it leads the row; the root's gap separates the two.
  if (dot_) root = std::move(root).child(ulvo_gui::div().size(rems(0.375f)).rounded_full().bg(colors.dot));
  return std::move(root).child(ulvo_gui::text(label_));
}

// The same clamp as for badges with taller steps: 20, 24 and 28 px at a 16 px rem.
float tag_height(std::uint8_t density) {
  constexpr std::array<float, 3> kHeights{1.25f, 1.5f, 1.75f};
  return kHeights[std::min<std::size_t>(density, 2)];
}

ulvo_gui::AnyElement Tag::render(ulvo_gui::Window&, ulvo_gui::App& app) {
  using primitives::icon::Icon;
  using primitives::icon::IconName;
  const theme::Theme& theme = app.global<theme::Theme>();
  ToneColors colors = tone_colors(tone_, theme.palette);
  auto radius = rems(0.25f * theme.radius_scale);
  // The tag may not outgrow its parent, which makes a long label give way instead. Right padding
  // drops from 0.5 to 0.25 rem when there is a remove box, which brings space of its own.
  auto root = ulvo_gui::div()
                  .flex()
                  .flex_row()
                  .flex_none()
                  .max_w(ulvo_gui::percent(100))
                  .items_center()
                  .gap(rems(0.25f))
                  .pl(rems(0.5f))
                  .pr(rems(on_remove_ ? 0.25f : 0.5f))
                  .h(rems(tag_height(theme.density)))
                  .rounded(radius)
                  .bg(colors.background)
                  .text_size(rems(12.0f / 16.0f * theme.text_scale))
                  .text_color(colors.foreground);
  if (icon_ != IconName::None)
    root = std::move(root).child(ulvo_gui::div().flex_none().child(Icon(icon_).size(0).color(colors.foreground)));
  // A flex item does not normally shrink below its content's width; the zero minimum permits it,
  // so the text is cut short and the icon and remove box keep their size.
  root = std::move(root).child(ulvo_gui::div().flex_1().min_w(px(0)).child(ulvo_gui::text(label_).truncate()));
  if (on_remove_) {
    // Copied out of the theme because the hover closure is called after this function has
    // returned.
    auto hover = theme.palette.active;
    // `id_` goes to the remove box and not to the tag's root, since this is the part that is
    // clicked. The click handler keeps its own copy of the callback and so does not depend on the
    // `Tag` object still being there.
    root = std::move(root).child(
        ulvo_gui::div()
            .id(id_)
            .flex_none()
            .rounded(radius)
            .cursor_pointer()
            .hover([hover](ulvo_gui::StyleRefinement s) { return std::move(s).bg(hover); })
            .on_mouse_down(ulvo_gui::MouseButton::Left,
                           [](const ulvo_gui::MouseDownEvent&, ulvo_gui::PointerDispatch& pointer, ulvo_gui::Window&,
                              ulvo_gui::App&) { pointer.prevent_default(); })
            // A click stops at the innermost clickable element, so the row around the tag
            // does not see it.
            .on_click([callback = on_remove_](const ulvo_gui::ClickEvent&, ulvo_gui::Window& window, ulvo_gui::App& app) {
              (*callback)(window, app);
            })
            .child(Icon(IconName::X).size(0).color(theme.palette.fg_muted)));
  }
  return root;
}

}  // namespace ulvo_components::data_display::badge
