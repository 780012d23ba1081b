/*
 * Draws a square chevron button and passes it, with the options, to the select form's picker list,
 * which builds the returned element. The button holds a keyed focus handle, whose state colours
 * its border and is also passed on to the picker. A choice comes back through one callback, which
 * logs the value and then calls the owner's handler if there is one.
 */
#include "components/src/navigation/overflow.h"

#include "components/src/forms/select.h"
#include "components/src/primitives/focus.h"
#include "components/src/primitives/icon.h"
#include "components/src/theme.h"
#include "libs/ulvo-base/log.h"
#include "libs/ulvo-base/panic.h"
#include "libs/ulvo-gui/div.h"
#include "libs/ulvo-gui/window.h"

namespace ulvo_components::navigation::overflow {

using primitives::icon::Icon;
using primitives::icon::IconName;
using ulvo_gui::AnyElement;
using ulvo_gui::App;
using ulvo_gui::ElementId;
using ulvo_gui::rems;
using ulvo_gui::Window;

namespace {

constexpr const char* kLogTarget = "ulvo_components::navigation::overflow";

// Density 0 gives 1.25 rem, 1 gives 1.5, and 2 or more gives 1.75.
float side_rems(std::uint8_t density) { return density == 0 ? 1.25f : density >= 2 ? 1.75f : 1.5f; }

}  // namespace

AnyElement TabOverflowMenu::render(Window& window, App& app) {
  // This check has to precede the move below, which empties options_.
  if (options_.empty()) ulvo_base::fatal(fmt::format("tab overflow menu {} has no tabs", id_));
  const theme::Theme& theme = app.global<theme::Theme>();
  const theme::Palette& palette = theme.palette;
  auto options = std::make_shared<const std::vector<SelectOption>>(std::move(options_));
  ulvo_gui::FocusHandle focus = primitives::focus::keyed_focus_handle(ElementId(id_, "focus"), true, window, app);
  bool focused = focus.is_focused(window);

  ulvo_gui::Hsla hover = palette.hover;
  // The one-pixel border is present in both states and merely transparent without focus, so
  // gaining focus does not change the button's layout.
  auto trigger = ulvo_gui::div()
                     .id(ElementId(id_, "button"))
                     .track_focus(focus)
                     .relative()
                     .flex()
                     .flex_none()
                     .items_center()
                     .justify_center()
                     .size(rems(side_rems(theme.density)))
                     .rounded(rems(0.375f * theme.radius_scale))
                     .border(ulvo_gui::px(1))
                     .border_color(focused ? palette.focus : ulvo_gui::Hsla{0, 0, 0, 0})
                     .cursor_pointer()
                     .hover([hover](ulvo_gui::StyleRefinement s) { return std::move(s).bg(hover); })
                     .child(Icon(IconName::ChevronDown).color(palette.fg_muted));

  // The id and handler are copied because the callback runs after this render and must not reach
  // back into the component.
  ElementId id = id_;
  SelectCallback on_select = on_select_;
  auto choose = forms::select::change_callback([id, on_select](const SelectOption& option, Window& w, App& cx) {
    ulvo_base::log::info(kLogTarget, "tab overflow menu {}: {}", id, option.value);
    if (on_select) (*on_select)(option.value, w, cx);
  });
  return AnyElement(forms::select::picker_list(id_, std::move(options), selected_, focused, std::move(trigger),
                                               std::move(choose), window, app));
}

}  // namespace ulvo_components::navigation::overflow
