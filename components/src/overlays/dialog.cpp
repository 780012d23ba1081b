/*
 * Builds a modal dialog for one frame and provides the handle that closes it. `render` takes
 * focus, makes the footer with a fresh `CloseHandle`, draws a card or a sheet, and wraps it from
 * the inside out in the opening animation, a focus trap and the key listeners; a backdrop or a
 * raised layer goes around the whole. Escape, the close key, the scrim, the sheet's button and
 * footer items share one takeover entity, whose handed-back mark lets a close act once. Rendering
 * moves the body and footer out of the `Dialog`, so a new one is built for the next frame.
 */
#include "components/src/overlays/dialog.h"

#include <algorithm>

#include "components/src/actions.h"
#include "components/src/buttons/icon_button.h"
#include "components/src/i18n.h"
#include "components/src/motion/timing.h"
#include "components/src/overlays/shadows.h"
#include "components/src/primitives/backdrop.h"
#include "components/src/primitives/layer.h"
#include "components/src/theme.h"
#include "libs/ulvo-base/log.h"
#include "libs/ulvo-base/panic.h"
#include "libs/ulvo-gui/accessibility.h"
#include "libs/ulvo-gui/anchored.h"
#include "libs/ulvo-gui/animation.h"
#include "libs/ulvo-gui/div.h"
#include "libs/ulvo-gui/window.h"

namespace ulvo_components::overlays::dialog {

namespace {

using primitives::focus::Takeover;
using ulvo_gui::AnyElement;
using ulvo_gui::App;
using ulvo_gui::div;
using ulvo_gui::ElementId;
using ulvo_gui::px;
using ulvo_gui::rems;
using ulvo_gui::Window;

constexpr std::string_view kTarget = "ulvo_components::overlays::dialog";

// The room a title bar takes above a full-window sheet, and the card's margin at either end.
constexpr float kTitleBarRems = 2.375f;

}  // namespace

// Copies of the handle point to one constant block. What changes is kept in the takeover entity,
// which is why handles made on different frames of the same opening agree on whether it is closed.
CloseHandle::CloseHandle(ElementId id, ulvo_gui::Entity<Takeover> takeover, Callback on_close)
    : shared_(std::make_shared<const Shared>(Shared{id, std::move(takeover), std::move(on_close)})) {}

bool CloseHandle::closed(const App& app) const { return shared_->takeover.read(app).handed_back; }

bool CloseHandle::operator()(Window& window, App& app) const {
  // The takeover lives exactly as long as the dialog renders, and handing focus back marks it:
  // so the guard holds until the caller stops rendering the dialog, and a reopened one is fresh.
  if (closed(app)) return false;
  ulvo_base::log::info(kTarget, "dialog {}: closed", shared_->id);
  // Comes before `on_close`, so a close attempted from inside that callback already finds the
  // dialog closed and returns false instead of calling it again.
  primitives::focus::hand_back_focus(shared_->takeover, window, app);
  // The callback may be null; focus is handed back either way.
  if (shared_->on_close) (*shared_->on_close)(window, app);
  return true;
}

// Takes the dialog by value and returns it, as the helpers below do: the caller moves its dialog
// in and must carry on with the returned one, because the old variable has been moved from.
Dialog dialog_child(Dialog dialog, AnyElement child) {
  dialog.children_.push_back(std::move(child));
  return dialog;
}

// Only stores the builder. Builders run in `render`, in the order they were added, when a close
// handle exists to give them.
Dialog dialog_action(Dialog dialog, ActionBuilder build) {
  dialog.actions_.push_back(std::move(build));
  return dialog;
}

// A second call replaces the field, whereas `dialog_enter_field` adds to a list.
Dialog dialog_focus_first(Dialog dialog, ulvo_gui::FocusHandle handle) {
  dialog.focus_first_ = std::move(handle);
  return dialog;
}

// These fields matter only together with an Enter handler; without one, `render` never looks at
// them.
Dialog dialog_enter_field(Dialog dialog, ulvo_gui::FocusHandle handle) {
  dialog.enter_fields_.push_back(std::move(handle));
  return dialog;
}

Dialog dialog_on_enter_handler(Dialog dialog, EnterHandler handler) {
  dialog.on_enter_ = std::move(handler);
  return dialog;
}

AnyElement Dialog::render(Window& window, App& app) {
  auto takeover = primitives::focus::take_focus(ElementId(id_, "takeover"), window, app);
  // Every frame, so that focus goes back into the field whenever the dialog's own handle gets it
  // (a press on an empty part of the card focuses the handle its scope tracks).
  ulvo_gui::FocusHandle own = takeover.read(app).focus;
  if (focus_first_ && own.is_focused(window)) focus_first_->focus(window);
  // A new handle on every frame, but over the same takeover, so a dialog closed on an earlier
  // frame stays closed for this one.
  CloseHandle close(id_, takeover, on_close_);

  std::optional<AnyElement> footer;
  // Without actions `footer` stays empty, and neither form draws an empty row or bar for it.
  if (!actions_.empty()) {
    auto row = div().flex_row().flex_none().justify_end().gap(rems(0.5f));
    for (ActionBuilder& build : actions_) row = std::move(row).child(build(close));
    actions_.clear();
    footer = AnyElement(std::move(row));
  }
  // Has to come before the Enter listener is built, which dereferences `focus_first_` without a
  // check of its own.
  if (on_enter_ && !focus_first_) ulvo_base::fatal("a dialog that takes Enter names its field with focus_first");

  bool sheet_mode = full_window_;
  // The card needs the window to limit its height; the sheet needs the close handle for the button
  // in its bar.
  AnyElement panel = sheet_mode ? sheet(std::move(footer), close, app) : card(std::move(footer), window, app);
  // The animation lambda is not mutable, so an element captured by value would be const and could
  // not be moved out. Through the pointer it can, but only once: the first call takes the panel.
  auto shown = std::make_shared<AnyElement>(std::move(panel));
  ulvo_gui::Animation opening{motion::motion_duration(std::chrono::milliseconds(200), app), false, motion::ease_out_cubic};
  auto animated = ulvo_gui::with_animation(ElementId(id_, "in"), std::move(opening), [shown, sheet_mode](float p) {
    // `p` runs from 0 to 1. At 0.25 the sheet sits 12 px below its place at a quarter of its
    // opacity; at 1 the offset is 0.
    if (sheet_mode) return div().relative().top(px((1 - p) * 16)).size_full().opacity(p).child(std::move(*shown));
    // The card moves by top padding instead, from 4 px down to none: at `p` = 0.25 it is 3 px.
    return div().pt(px((1 - p) * 4)).opacity(p).child(std::move(*shown));
  });

  auto scope = primitives::focus::FocusScope(own).trap().child(std::move(animated));
  // The sheet fills its parent, so each wrapper up to the cover has to take the full size as well;
  // the card keeps its own size.
  if (sheet_mode) scope = std::move(scope).size_full();
  auto outer = div().on_key_down([close](const ulvo_gui::KeyDownEvent& key, ulvo_gui::Propagation& p, Window& w, App& cx) {
    // The window's close key closes only the dialog over it, as it closes the settings window.
    static const ulvo_gui::Keystroke close_key = *ulvo_gui::Keystroke::parse("secondary-w");
    if (key.keystroke.key != "escape" && !(key.keystroke == close_key)) return;  // Escape with any modifiers
    // Stopped even if the dialog is closed already, so a held Escape that repeats is not passed on
    // to something outside.
    p.stop_propagation();
    close(w, cx);
  });
  if (on_enter_) {
    // Capture phase: while the dialog holds focus, Enter reaches neither the focused field's own
    // listeners nor anything outside, and acts only in the named fields.
    outer = std::move(outer).capture_action<actions::ulvo_input::Enter>(
        [handler = on_enter_, field = *focus_first_, others = enter_fields_, close](const auto&, ulvo_gui::Propagation& p,
                                                                                        Window& w, App& cx) {
          p.stop_propagation();
          // Asked when the key arrives, not when the frame was built, as focus may have moved
          // between the fields since.
          const bool in_field = field.is_focused(w) || std::ranges::any_of(others, [&](const ulvo_gui::FocusHandle& other) {
                                  return other.is_focused(w);
                                });
          // The handler gets the close handle and decides for itself: Enter alone does not close
          // the dialog, so a form can stay open.
          if (in_field) (*handler)(close, w, cx);
        });
  }
  if (sheet_mode) outer = std::move(outer).size_full();
  outer = std::move(outer).child(std::move(scope));

  if (!sheet_mode) {
    auto backdrop = primitives::backdrop::Backdrop(ElementId(id_, "scrim")).priority(1).child(std::move(outer));
    // Without `scrim_closes_` no dismiss handler is attached, and a press on the scrim does not
    // call the close handle.
    if (scrim_closes_) backdrop = std::move(backdrop).on_dismiss([close](Window& w, App& cx) { close(w, cx); });
    return AnyElement(std::move(backdrop));
  }
  // At 16 px per rem the title bar takes 2.375 × 16 = 38 px, so a window 600 px high leaves 562 px
  // for the sheet. A window lower than the bar leaves 0, not a negative height.
  float top = kTitleBarRems * window.rem_size();
  ulvo_gui::Size room = window.viewport_size();
  auto cover = div().w(px(room.width)).h(px(std::max(0.0f, room.height - top))).occlude().child(std::move(outer));
  auto placed = ulvo_gui::anchored().position({0, top}).child(std::move(cover));
  // The same priority as the card's backdrop, so both forms are raised alike.
  return AnyElement(primitives::layer::raise_layer(ElementId(id_, "raised"), std::move(placed)).priority(1));
}

// Title and optional description, shared by the card and the sheet's bar.
AnyElement Dialog::header(const App& app) {
  const theme::Theme& theme = app.global<theme::Theme>();
  auto block = div().flex_col().flex_none().gap(rems(0.25f)).child(div()
                                                                        .text_size(rems(16.0f / 16.0f * theme.text_scale))
                                                                        .font_weight(600)
                                                                        .text_color(theme.palette.fg)
                                                                        .child(ulvo_gui::text(title_)));
  if (description_) {
    // Sizes are written as pixels over 16 and multiplied by the theme's text scale: 12 / 16 at a
    // scale of 1.25 is 0.9375 rem, or 15 px when a rem is 16 px.
    block = std::move(block).child(div()
                                       .text_size(rems(12.0f / 16.0f * theme.text_scale))
                                       .text_color(theme.palette.fg_muted)
                                       .child(ulvo_gui::text(*description_)));
  }
  return AnyElement(std::move(block));
}

AnyElement Dialog::card(std::optional<AnyElement> footer, Window& window, App& app) {
  const theme::Theme& theme = app.global<theme::Theme>();
  const auto& palette = theme.palette;
  // A window shorter than the two margins leaves the card no room, never less than none.
  float max_height = std::max(0.0f, window.viewport_size().height - 2 * kTitleBarRems * window.rem_size());
  // With a 16 px rem, a 600 px window caps the card at 600 - 2 × 38 = 524 px. In a 60 px window
  // the sum is -16, which becomes 0.
  auto card = div()
                  .id(id_)
                  .flex_col()
                  .gap(rems(1.25f))
                  .w(rems(27.5f))
                  .max_h(px(max_height))
                  .p(rems(1.5f))
                  .rounded(rems(12.0f / 16.0f * theme.radius_scale))
                  .bg(palette.overlay)
                  .border(px(1))
                  .border_color(palette.border)
                  .child(header(app));
  for (const ulvo_gui::BoxShadow& shadow : card_shadows(theme)) card = std::move(card).shadow(shadow);
  // A card without children gets no body at all, since an empty one would still add a second gap
  // between header and footer.
  if (!children_.empty()) {
    // The spacing belongs to this inner column. The scrolling box around it has a minimum height
    // of 0, so it can shrink below its content and scroll while header and footer, which do not
    // shrink, remain visible.
    auto column = div().flex_col().gap(rems(1.25f)).children(std::move(children_));
    card = std::move(card).child(
        div().id(ElementId(id_, "body")).flex_col().min_h(px(0)).overflow_y_scroll().child(std::move(column)));
  }
  if (footer) card = std::move(card).child(std::move(*footer));
  return AnyElement(ulvo_gui::accessible(std::move(card), ulvo_gui::AccessibleRole::Dialog).name(title_));
}

// Moves `children_` into the sheet, as `card` does for its own body; `render` calls one or the
// other, never both.
AnyElement Dialog::sheet(std::optional<AnyElement> footer, const CloseHandle& close, App& app) {
  const theme::Theme& theme = app.global<theme::Theme>();
  const auto& palette = theme.palette;
  // Closes through the frame's handle like the other ways out, so pressing it after Escape has no
  // second effect.
  auto close_button = buttons::icon_button::IconButton(ElementId(id_, "close"), primitives::icon::IconName::X)
                          .label(i18n::translate(app, "dialog.close"))
                          .variant(buttons::button::ButtonVariant::Ghost)
                          .size(buttons::button::ButtonSize::Medium)
                          .on_click([close](const ulvo_gui::ClickEvent&, Window& w, App& cx) { close(w, cx); });
  auto bar = div()
                 .flex_row()
                 .items_center()
                 .justify_between()
                 .gap(rems(1))
                 .padding_x(rems(1.5f))
                 .padding_y(rems(1))
                 .border_b(px(1))
                 .border_color(palette.border)
                 .child(header(app))
                 .child(std::move(close_button));
  // The body fills what the bars leave, even when it is empty.
  auto body = div()
                  .id(ElementId(id_, "body"))
                  .flex_col()
                  .flex_1()
                  .min_h(px(0))
                  .overflow_y_scroll()
                  .p(rems(1.5f))
                  .children(std::move(children_));
  auto sheet = div().id(id_).flex_col().size_full().bg(palette.bg).child(std::move(bar)).child(std::move(body));
  // The footer comes after the growing body, which pushes it to the bottom edge; its border is
  // drawn only when there is a footer.
  if (footer) {
    sheet = std::move(sheet).child(div()
                                       .padding_x(rems(1.5f))
                                       .padding_y(rems(1))
                                       .border_t(px(1))
                                       .border_color(palette.border)
                                       .child(std::move(*footer)));
  }
  // The accessible name is the title alone; the description is left to its own text element.
  return AnyElement(ulvo_gui::accessible(std::move(sheet), ulvo_gui::AccessibleRole::Dialog).name(title_));
}

}  // namespace ulvo_components::overlays::dialog
