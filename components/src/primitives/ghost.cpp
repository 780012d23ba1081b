/*
 * Builds the card shown under the pointer during a drag: a row holding an optional muted icon and
 * a label, with colours, radius and text size read from the global theme at each render.
 * `drag_ghost_view` wraps a `DragGhost` in a new entity, which is what lets the framework hold and
 * render it as a view.
 */
#include "components/src/primitives/ghost.h"

#include "components/src/primitives/tooltip.h"
#include "components/src/theme.h"
#include "libs/ulvo-gui/view.h"

namespace ulvo_components::primitives::ghost {

using ulvo_gui::px;
using ulvo_gui::rems;

ulvo_gui::Div DragGhost::render(ulvo_gui::Window&, ulvo_gui::Context<DragGhost>& cx) {
  ulvo_gui::App& app = cx.app();
  const theme::Theme& theme = app.global<theme::Theme>();
  const auto& palette = theme.palette;
  std::array<ulvo_gui::BoxShadow, 2> shadows = tooltip::tooltip_shadows(app);
  auto card = ulvo_gui::div().id("drag-ghost").flex().flex_row().items_center().gap(rems(0.375f))
                  .padding_y(rems(0.25f)).padding_x(rems(0.5f)).rounded(px(6 * theme.radius_scale)).bg(palette.overlay)
                  .border(px(1)).border_color(palette.border).shadow(shadows[0]).shadow(shadows[1])
                  .text_size(rems(12 * theme.text_scale / 16)).text_color(palette.fg);
  // `None` has no icon file and would give an empty path, so the child is left out and the row
  // holds the label alone.
  if (icon != icon::IconName::None) card = std::move(card).child(icon::Icon(icon).size(1).color(palette.fg_muted));
  return std::move(card).child(label);
}

ulvo_gui::AnyView drag_ghost_view(ulvo_gui::App& app, std::string label, icon::IconName icon) {
  return ulvo_gui::AnyView(app.new_entity<DragGhost>(DragGhost{std::move(label), icon}));
}

}  // namespace ulvo_components::primitives::ghost
