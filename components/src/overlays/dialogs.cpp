/*
 * Turns the settings gathered by the alert, confirm and prompt builders into a finished `Dialog`
 * element. Each render starts the dialog, gives it a body, then adds footer buttons in the order
 * they are to stand. A button's builder receives a `CloseHandle`, and handlers that run a caller's
 * callback first test `closed`, then close, then call back. The dialog objects are rebuilt for
 * each frame, so handlers copy ids, labels and shared callbacks instead of keeping `this`. What
 * has to outlive a frame sits in the window's keyed state and in the text input entity.
 */
#include "components/src/overlays/dialogs.h"

#include <algorithm>
#include <array>

#include "components/src/buttons/button.h"
#include "components/src/feedback/tone.h"
#include "components/src/forms/input.h"
#include "components/src/i18n.h"
#include "components/src/primitives/icon.h"
#include "components/src/theme.h"
#include "libs/ulvo-base/log.h"
#include "libs/ulvo-gui/accessibility.h"
#include "libs/ulvo-gui/div.h"
#include "libs/ulvo-gui/window.h"

namespace ulvo_components::overlays::dialogs {

namespace {

using buttons::button::Button;
using buttons::button::ButtonSize;
using buttons::button::ButtonVariant;
using buttons::button::GroupPosition;
using dialog::CloseHandle;
using dialog::Dialog;
using ulvo_gui::AnyElement;
using ulvo_gui::App;
using ulvo_gui::div;
using ulvo_gui::ElementId;
using ulvo_gui::px;
using ulvo_gui::rems;
using ulvo_gui::Window;

constexpr std::string_view kTarget = "ulvo_components::overlays::dialogs";

// A footer button of a ready-made dialog: (id, name), medium, standing alone.
Button footer_button(ElementId id, ElementId name, std::string label, ButtonVariant variant) {
  return Button(ElementId(id, name), std::move(label))
      .variant(variant)
      .size(ButtonSize::Medium)
      .position(GroupPosition::Alone);
}

// The Cancel button of the confirm and prompt dialogs: it only closes.
Dialog with_cancel(Dialog dialog, ElementId id, const App& app) {
  // Translated here because the action builder below is handed a `CloseHandle` and no `App`.
  std::string label = i18n::translate(app, "dialog.cancel");
  return dialog::dialog_action(std::move(dialog), [id, label](CloseHandle close) {
    return AnyElement(footer_button(id, "cancel", label, ButtonVariant::Ghost)
                          .on_click([close](const ulvo_gui::ClickEvent&, Window& w, App& cx) { close(w, cx); }));
  });
}

float tile_side_rems(std::uint8_t density) {
  constexpr std::array<float, 3> kSides{1.75f, 2.0f, 2.25f};
  // The index is clamped to the last entry: density 1 gives 2.0 rem, and a density of 7 becomes 2
  // and gives 2.25 rem instead of reading past the array.
  return kSides[std::min<std::size_t>(density, 2)];
}

}  // namespace

AnyElement dialog_message(ElementId id, std::optional<ToastKind> kind, std::string message, const App& app) {
  const theme::Theme& theme = app.global<theme::Theme>();
  auto row = div().id(ElementId(id, "said")).flex_row().items_start().gap(rems(0.75f));
  // Without a kind, as in the confirm dialog, there is no tile and the row holds the message
  // alone.
  if (kind) {
    feedback::tone::ToneLook look = feedback::tone::tone_look(*kind, theme.palette);
    float side = tile_side_rems(theme.density);
    // `flex_none` keeps the tile at its full side when a long message competes for the row's
    // width.
    row = std::move(row).child(div()
                                   .flex_none()
                                   .items_center()
                                   .justify_center()
                                   .w(rems(side))
                                   .h(rems(side))
                                   .rounded(px(ulvo_gui::round_radius))
                                   .bg(look.tint)
                                   .child(primitives::icon::Icon(look.icon).size(2).color(look.color)));
  }
  // The row aligns its children at the top, so the padding lowers the first text line beside the
  // taller tile. At a text scale of 1.25 the size is 0.75 * 1.25 = 0.9375 rem.
  row = std::move(row).child(div()
                                 .pt(rems(0.375f))
                                 .text_size(rems(12.0f / 16.0f * theme.text_scale))
                                 .text_color(theme.palette.fg_muted)
                                 .child(ulvo_gui::text(message)));
  // The message is moved only here, after the visible text above was made from it.
  return AnyElement(ulvo_gui::accessible(std::move(row), ulvo_gui::AccessibleRole::Label).name(std::move(message)));
}

AnyElement AlertDialog::render(Window&, App& app) {
  // A press on the scrim is turned off, so an alert is not dismissed by a stray click beside it.
  Dialog dialog = dialog::dialog_new(id_, title_, on_close_).scrim_closes(false);
  dialog = dialog::dialog_child(std::move(dialog), dialog_message(id_, kind_, message_, app));
  // The button depends on the callback, not the label: an empty `on_action_` leaves OK as the sole
  // button.
  if (on_action_) {
    dialog = dialog::dialog_action(std::move(dialog), [id = id_, label = action_label_, on_action = on_action_](CloseHandle close) {
      return AnyElement(footer_button(id, "action", label, ButtonVariant::Secondary)
                            .on_click([close, on_action](const ulvo_gui::ClickEvent&, Window& w, App& cx) {
                              // Tested before `close`, as afterwards the first press would itself
                              // look like a repeat and the action would be lost.
                              if (close.closed(cx)) return;  // a second press while the caller still draws it
                              close(w, cx);
                              (*on_action)(w, cx);
                            }));
    });
  }
  // Added last, so OK stands after the optional action. It runs no callback of its own and so
  // needs no `closed` test.
  dialog = dialog::dialog_action(std::move(dialog), [id = id_, label = ok_label_](CloseHandle close) {
    return AnyElement(footer_button(id, "ok", label, ButtonVariant::Primary)
                          .on_click([close](const ulvo_gui::ClickEvent&, Window& w, App& cx) { close(w, cx); }));
  });
  return AnyElement(std::move(dialog));
}

ConfirmDialog confirm_dialog_on_confirm_callback(ConfirmDialog dialog, Callback on_confirm) {
  dialog.on_confirm_ = std::move(on_confirm);
  return dialog;
}

AnyElement ConfirmDialog::render(Window&, App& app) {
  Dialog dialog = dialog::dialog_new(id_, title_, on_close_);
  dialog = dialog::dialog_child(std::move(dialog), dialog_message(id_, std::nullopt, message_, app));
  // Cancel is added ahead of the confirm button and stays usable while `waiting_` is set.
  dialog = with_cancel(std::move(dialog), id_, app);
  ButtonVariant variant = danger_ ? ButtonVariant::Danger : ButtonVariant::Primary;
  // `waiting` is the value of the frame that drew the button; a later frame with another value
  // builds a new handler.
  auto confirm_pressed = [id = id_, on_confirm = on_confirm_, waiting = waiting_](const CloseHandle& close, Window& w,
                                                                                 App& cx) {
    // Returning before `close` keeps the dialog open, so a press that still arrives while waiting
    // is simply dropped.
    if (waiting) return;
    if (close.closed(cx)) return;  // a second press while the caller still draws the dialog
    ulvo_base::log::info(kTarget, "confirm dialog {}: confirmed", id);
    close(w, cx);
    // Without a callback, confirming just closes the dialog.
    if (on_confirm) (*on_confirm)(w, cx);
  };
  dialog = dialog::dialog_action(std::move(dialog), [id = id_, label = confirm_label_, variant, waiting = waiting_,
                                                     confirm_pressed](CloseHandle close) {
    return AnyElement(footer_button(id, "confirm", label, variant)
                          .unavailable(waiting)
                          .busy(waiting)
                          .on_click([close, confirm_pressed](const ulvo_gui::ClickEvent&, Window& w, App& cx) {
                            confirm_pressed(close, w, cx);
                          }));
  });
  return AnyElement(std::move(dialog));
}

PromptDialog prompt_dialog_validate_with(PromptDialog dialog, Validate validate) {
  dialog.validate_ = std::move(validate);
  return dialog;
}

PromptDialog prompt_dialog_on_submit_with(PromptDialog dialog, Submit on_submit) {
  dialog.on_submit_ = std::move(on_submit);
  return dialog;
}

AnyElement PromptDialog::render(Window& window, App& app) {
  // The text is selected once, on the dialog's first frame, so that typing replaces it.
  auto primed = window.use_keyed_state<bool>(ElementId(id_, "primed"), false);
  // The flag is kept by the window under (id, "primed"), since this object does not last beyond
  // the frame. Without it each frame would select the whole text again, and every typed character
  // would replace the one before.
  if (!primed.read(app)) {
    primed.update(app, [](bool& flag, ulvo_gui::Context<bool>&) { flag = true; });
    input_.update(app, [](forms::text::TextInput& input, forms::text::TextInputContext& cx) {
      // For the text "main" this selects 0 to 4; an empty field gets the empty range 0 to 0.
      forms::text::text_input_select_range(input, 0, input.text.size(), cx);
    });
  }

  const forms::text::TextInput& field = input_.read(app);
  // Without a validator there is no reason, so any text, even an empty one, can be submitted.
  std::optional<std::string> reason = validate_ ? (*validate_)(field.text) : std::nullopt;
  bool invalid = reason.has_value();
  // An empty field only holds submit back; the reason shows once something is typed.
  bool show_reason = invalid && !field.text.empty();
  ulvo_gui::FocusHandle focus = field.focus_handle;

  // One function shared by Enter and the submit button, so both paths go through the same checks
  // in the same order.
  auto submit = std::make_shared<const std::function<void(const CloseHandle&, Window&, App&)>>(
      [id = id_, input = input_, validate = validate_, on_submit = on_submit_](const CloseHandle& close, Window& w,
                                                                              App& cx) {
        if (close.closed(cx)) return;  // a repeated Enter or a second press while it is still drawn
        // Read at the moment of sending, not captured at render, and copied so that it survives
        // whatever `on_close` does to the input.
        std::string text = input.read(cx).text;
        // Validated again because Enter does not pass through the button's unavailable state, and
        // the text may have changed since the frame was drawn. A refusal returns before `close`,
        // leaving the dialog open with its text.
        if (validate) {
          if (std::optional<std::string> why = (*validate)(text)) {
            ulvo_base::log::info(kTarget, "prompt dialog {}: held back, {}", id, *why);
            return;
          }
        }
        ulvo_base::log::info(kTarget, "prompt dialog {}: sent", id);
        close(w, cx);
        if (on_submit) (*on_submit)(std::move(text), w, cx);
      });

  const theme::Theme& theme = app.global<theme::Theme>();
  auto body = div().flex_col().gap(rems(0.375f));
  if (label_) {
    body = std::move(body).child(div()
                                     .text_size(rems(12.0f / 16.0f * theme.text_scale))
                                     .text_color(theme.palette.fg_muted)
                                     .child(ulvo_gui::text(*label_)));
  }
  // The field is marked by `show_reason`, not `invalid`: an empty field that the validator rejects
  // looks normal although submit is unavailable.
  body = std::move(body).child(forms::input::Input(input_).size(1).invalid(show_reason));
  // `show_reason` implies `invalid`, so `reason` holds a value in this block and may be
  // dereferenced.
  if (show_reason) {
    auto error = div()
                     .id(ElementId(id_, "error"))
                     .text_size(rems(11.0f / 16.0f * theme.text_scale))
                     .text_color(theme.palette.danger)
                     .child(ulvo_gui::text(*reason));
    body = std::move(body).child(ulvo_gui::accessible(std::move(error), ulvo_gui::AccessibleRole::Label).name(*reason));
  }

  Dialog dialog = dialog::dialog_new(id_, title_, on_close_);
  // The field named here takes the focus on opening and is also the one in which the Enter handler
  // acts.
  dialog = dialog::dialog_focus_first(std::move(dialog), focus);
  dialog = dialog::dialog_on_enter_handler(std::move(dialog), submit);
  dialog = dialog::dialog_child(std::move(dialog), std::move(body));
  dialog = with_cancel(std::move(dialog), id_, app);
  dialog = dialog::dialog_action(std::move(dialog), [id = id_, label = submit_label_, invalid, submit](CloseHandle close) {
    // This reflects the text as of this frame; `submit` checks the current text itself.
    return AnyElement(footer_button(id, "submit", label, ButtonVariant::Primary)
                          .unavailable(invalid)
                          .on_click([close, submit](const ulvo_gui::ClickEvent&, Window& w, App& cx) { (*submit)(close, w, cx); }));
  });
  return AnyElement(std::move(dialog));
}

}  // namespace ulvo_components::overlays::dialogs
