/*
 * Draws the frame around a text input entity: border, optional leading and trailing parts, and a
 * clear button. `Input::render` only forwards to `render_input_field`, which reads the entity for
 * its text, focus and disabled state and takes its sizes from `field_metrics`. The text itself is
 * drawn by the entity's own view, placed in the middle. The clear button leads back to
 * `clear_input`, which changes the entity and not the field.
 */
#include "components/src/forms/input.h"

#include <utility>

#include "components/src/buttons/icon_button.h"
#include "components/src/i18n.h"
#include "components/src/theme.h"
#include "libs/ulvo-gui/div.h"
#include "libs/ulvo-gui/view.h"
#include "libs/ulvo-gui/window.h"

namespace ulvo_components::forms::input {

namespace {

using ulvo_gui::rems;

// Logical pixels at a 16-pixel rem, as rems, so the field follows the window's rem size.
ulvo_gui::Length px16(float pixels) { return rems(pixels / 16); }

}  // namespace

// Sizes are in pixels at a 16-pixel rem. Indexes above 2 are clamped to the last column, so an
// unexpected value cannot read past the tables. Size 0 with density 2 gives padding 8 + 2 = 10,
// height 24 + 4 = 28 and text size 12; density leaves the text size alone.
FieldMetrics field_metrics(std::uint8_t size, std::uint8_t density) {
  static constexpr float padding[] = {8, 12, 16}, height[] = {24, 28, 32}, text_size[] = {12, 13, 14};
  static constexpr float density_padding[] = {-2, 0, 2}, density_height[] = {-4, 0, 4};
  std::size_t s = std::min<std::size_t>(size, 2), d = std::min<std::size_t>(density, 2);
  return {padding[s] + density_padding[d], height[s] + density_height[d], text_size[s]};
}

ulvo_gui::AnyElement Input::render(ulvo_gui::Window& window, ulvo_gui::App& app) {
  return render_input_field(*this, window, app);
}

// Moves the leading and trailing elements out of `field`, so a field can be rendered only once.
ulvo_gui::AnyElement render_input_field(Input& field, ulvo_gui::Window& window, ulvo_gui::App& app) {
  const theme::Theme& theme = app.global<theme::Theme>();
  const theme::Palette& palette = theme.palette;
  const text::TextInput& input = field.input_.read(app);
  FieldMetrics metrics = field_metrics(field.size_, theme.density);
  ulvo_gui::FocusHandle handle = input.focus_handle;
  bool disabled = input.disabled;

  // Invalid wins over focused, so a field in error keeps the danger border while the user types in
  // it.
  ulvo_gui::Hsla border = field.invalid_                 ? palette.danger
                          : handle.is_focused(window) ? palette.focus
                                                      : palette.border_strong;
  auto frame = ulvo_gui::div()
                   .flex()
                   .flex_row()
                   .gap(rems(0.5))
                   .padding_x(px16(metrics.padding_x))
                   .rounded(ulvo_gui::px(6 * theme.radius_scale))
                   .border(ulvo_gui::px(1))
                   .border_color(border)
                   .bg(disabled ? palette.sunken : palette.surface)
                   .text_size(px16(metrics.text_size * theme.text_scale))
                   .text_color(disabled ? palette.fg_disabled : palette.fg)
                   .on_mouse_down(ulvo_gui::MouseButton::Left,
                                  [handle, disabled](const ulvo_gui::MouseDownEvent&, ulvo_gui::PointerDispatch&,
                                                     ulvo_gui::Window& w, ulvo_gui::App&) {
                                    // A press anywhere on the frame, padding included, focuses the
                                    // text. `disabled` is the value at the time of this render.
                                    if (!disabled) handle.focus(w);
                                  });
  // A multi-line field gets padding and no fixed height, so it can grow with its text; only a
  // single line uses `metrics.height`.
  if (input.multi_line()) frame = std::move(frame).items_start().pt(rems(0.375)).pb(rems(0.375));
  else frame = std::move(frame).items_center().h(px16(metrics.height));

  if (field.leading_) frame = std::move(frame).child(std::move(*field.leading_));
  frame = std::move(frame).child(
      ulvo_gui::div().flex_1().min_w(ulvo_gui::px(0)).overflow_hidden().child(ulvo_gui::view(field.input_)));
  if (field.trailing_text_)
    frame = std::move(frame).child(ulvo_gui::div()
                                       .padding_x(px16(metrics.padding_x))
                                       .border_l(ulvo_gui::px(1))
                                       .border_r(ulvo_gui::px(1))
                                       .child(*field.trailing_text_));
  // Shown only while there is something to clear and the field can be edited.
  if (!input.text.empty() && field.clearable_ && !disabled) {
    // The click handler keeps its own copy of the entity handle, since a reference to `field`
    // could outlive it.
    auto target = field.input_;
    frame = std::move(frame).child(
        buttons::icon_button::IconButton("input-clear", buttons::icon_button::IconName::X)
            .label(i18n::translate(app, "input.clear"))
            .variant(buttons::icon_button::ButtonVariant::Ghost)
            .size(buttons::icon_button::ButtonSize::Small)
            .on_click([target](const ulvo_gui::ClickEvent&, ulvo_gui::Window& w, ulvo_gui::App& cx) {
              clear_input(target, w, cx);
            }));
  }
  if (field.trailing_) frame = std::move(frame).child(std::move(*field.trailing_));
  return ulvo_gui::AnyElement(std::move(frame));
}

void clear_input(const ulvo_gui::Entity<text::TextInput>& input, ulvo_gui::Window& window, ulvo_gui::App& app) {
  input.update(app, [](text::TextInput& self, text::TextInputContext& cx) { text::text_input_set_text(self, "", cx); });
  // Focuses the field after emptying it, so the user can go on typing although the press was on
  // the button.
  input.read(app).focus_handle.focus(window);
}

}  // namespace ulvo_components::forms::input
