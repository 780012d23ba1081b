/*
 * Draws a square button around a single icon, with colours and height taken from the text button's
 * functions so that both match at the same size and density. Focus, hover and click come from
 * pressable, whose description is then handed to the accessible wrapper.
 */
#include "components/src/buttons/icon_button.h"

#include "components/src/buttons/pressable.h"
#include "components/src/primitives/tooltip.h"
#include "components/src/theme.h"
#include "libs/ulvo-gui/accessibility.h"
#include "libs/ulvo-gui/app.h"
#include "libs/ulvo-gui/div.h"

namespace ulvo_components::buttons::icon_button {

using ulvo_gui::AnyElement;
using ulvo_gui::App;
using ulvo_gui::rems;
using ulvo_gui::Window;

AnyElement IconButton::render(Window& window, App& app) {
  const theme::Theme& theme = app.global<theme::Theme>();
  button::ButtonColors colors = button::button_colors(variant_, theme.palette);
  float side = button::button_height_px(size_, theme.density) / 16;
  // Without a label the icon's file name serves as the accessible name; the tooltip has no such
  // fallback and is left out.
  std::string name = label_ ? *label_ : std::string(primitives::icon::icon_file_name(icon_));
  // Neither growing nor shrinking keeps it square in a crowded row, where a text button would give
  // way.
  auto root = ulvo_gui::div().id(id_).flex().flex_none().flex_basis(ulvo_gui::auto_length()).items_center()
                  .justify_center().w(rems(side)).h(rems(side)).rounded(rems(6 * theme.radius_scale / 16))
                  .bg(colors.background).border(ulvo_gui::px(1)).border_color(colors.border)
                  .child(primitives::icon::Icon(icon_).size(static_cast<std::uint8_t>(size_)).color(colors.text));
  if (label_) root = std::move(root).tooltip(primitives::tooltip::tooltip_view(*label_));
  std::string description;
  // The two false values are busy and underline, so even the Link variant is not underlined here.
  root = pressable(std::move(root), Pressable{id_, colors, unavailable_, false, false, focus_, std::move(on_click_)},
                   description, window, app);
  auto described = ulvo_gui::accessible(std::move(root), ulvo_gui::AccessibleRole::Button).name(std::move(name));
  return AnyElement(std::move(described).description(std::move(description)));
}

}  // namespace ulvo_components::buttons::icon_button
