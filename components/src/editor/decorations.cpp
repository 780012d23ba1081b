/*
 * Draws a strip tinted in the theme's warning colour, with a lock icon, a message and, if an
 * action is set, a button that runs the action's handler.
 */
#include "components/src/editor/decorations.h"

#include "components/src/buttons/button.h"
#include "components/src/primitives/icon.h"
#include "components/src/theme.h"
#include "libs/ulvo-gui/app.h"
#include "libs/ulvo-gui/div.h"

namespace ulvo_components::editor::decorations {

ulvo_gui::AnyElement ReadOnlyBanner::render(ulvo_gui::Window&, ulvo_gui::App& app) {
  const auto& theme = app.global<theme::Theme>();
  const auto& palette = theme.palette;
  // The warning colour is faded to 0.1 for the background and 0.3 for the bottom border, while the
  // text keeps the normal foreground colour.
  auto banner = ulvo_gui::div()
                    .flex()
                    .flex_row()
                    .items_center()
                    .gap(ulvo_gui::rems(0.5f))
                    .padding_y(ulvo_gui::rems(0.375f))
                    .padding_x(ulvo_gui::rems(0.75f))
                    .bg(ulvo_gui::fade(palette.warning, 0.1f))
                    .border_b(ulvo_gui::px(1))
                    .border_color(ulvo_gui::fade(palette.warning, 0.3f))
                    .font_family(theme.ui_font)
                    .text_size(ulvo_gui::rems(12.0f / 16.0f * theme.text_scale))
                    .text_color(palette.fg)
                    .child(primitives::icon::Icon(primitives::icon::IconName::Lock).color(palette.warning))
                    .child(ulvo_gui::div().flex_1().child(ulvo_gui::text(message_)));
  if (action_) {
    // The click comes after this render, so the lambda holds its own copy of the handler instead
    // of reading `action_` later. It is dereferenced without a check, so an action must come with
    // a handler.
    auto handler = action_->handler;
    banner = std::move(banner).child(buttons::button::Button(id_, action_->label)
                                         .on_click([handler](const ulvo_gui::ClickEvent&, ulvo_gui::Window& window,
                                                             ulvo_gui::App& a) { (*handler)(window, a); }));
  }
  return ulvo_gui::AnyElement(std::move(banner));
}

}  // namespace ulvo_components::editor::decorations
