/*
 * Builds the part around a two-state control that does not depend on how the control is drawn.
 * `toggle_frame` looks up the focus handle for this render, and `toggle_root` takes such a handle
 * with the drawn control and wraps them in a row with caption, click and accessibility facts. No
 * value is kept or flipped here: a click only passes on `requested`.
 */
#include "components/src/forms/toggle.h"

#include "components/src/i18n.h"
#include "components/src/primitives/focus.h"
#include "components/src/theme.h"
#include "libs/ulvo-base/log.h"
#include "libs/ulvo-gui/window.h"

namespace ulvo_components::forms::toggle {

using ulvo_gui::AnyElement;
using ulvo_gui::App;
using ulvo_gui::Window;

ToggleFrame toggle_frame(ulvo_gui::ElementId id, bool disabled, Window& window, App& app) {
  ulvo_gui::FocusHandle focus =
      primitives::focus::keyed_focus_handle(ulvo_gui::ElementId(id, "focus"), !disabled, window, app);
  // A control that is disabled while it still holds the focus reports false here, so it is not
  // drawn as focused.
  bool focused = !disabled && focus.is_focused(window);
  return {focus, focused};
}

AnyElement toggle_root(AnyElement control, ToggleRoot root, App& app) {
  const theme::Theme& theme = app.global<theme::Theme>();
  const theme::Palette& palette = theme.palette;
  auto row = ulvo_gui::div()
                 .id(root.id)
                 .flex()
                 .flex_row()
                 .items_center()
                 .gap(ulvo_gui::rems(0.5f))
                 .text_size(ulvo_gui::rems(13 * theme.text_scale / 16))
                 .text_color(root.disabled ? palette.fg_disabled : palette.fg);
  if (!root.disabled) {
    // An unavailable control takes no focus either, so a press on it leaves focus where it was.
    bool requested = root.requested;
    // The click handler below captures copies of these, since parts of `root` are moved away
    // before it runs. The two views copy no characters, so the text behind them must outlive the
    // row.
    std::string_view target = root.log_target, name = root.log_name;
    ulvo_gui::ElementId id = root.id;
    ToggleCallback on_change = root.on_change;
    row = std::move(row)
              .track_focus(root.focus)
              .cursor_pointer()
              .on_mouse_down(ulvo_gui::MouseButton::Left,
                             [](const ulvo_gui::MouseDownEvent&, ulvo_gui::PointerDispatch& dispatch, Window&, App&) {
                               dispatch.prevent_default();
                             })
              .on_click([=](const ulvo_gui::ClickEvent&, Window& window, App& cx) {
                // The control changes only when its owner renders the new value.
                ulvo_base::log::info(target, "{} {}: {}", name, id, requested ? "on" : "off");
                // Without a callback the click is still logged and then has no effect.
                if (on_change) (*on_change)(requested, window, cx);
              });
  }
  row = std::move(row).child(std::move(control));
  if (root.label)
    row = std::move(row).child(ulvo_gui::div().flex_1().min_w(ulvo_gui::px(0)).child(*root.label));
  auto described = ulvo_gui::accessible(std::move(row), root.role).name(std::move(root.accessible_name)).toggled(root.toggled);
  // The row of an unavailable control says why it does not react in its accessible description, in
  // the app's language.
  if (root.disabled) return AnyElement(std::move(described).description(i18n::translate(app, "state.unavailable")));
  return AnyElement(std::move(described));
}

}  // namespace ulvo_components::forms::toggle
