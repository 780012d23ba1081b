#include "apps/ulvo-tree/src/places_pane.h"

#include <utility>

#include "components/src/theme.h"
#include "libs/ulvo-gui/div.h"
#include "libs/ulvo-ui/i18n.h"

namespace ulvo_tree::tree {

namespace button = ulvo_components::buttons::button;
using ulvo_gui::div;
using ulvo_gui::rems;

ulvo_gui::AnyElement pane_stack(std::vector<PaneButton> buttons, TreeContext& cx) {
  auto row = div().flex().flex_row().flex_wrap().gap(rems(0.5f));
  for (auto& spec : buttons) {
    auto shown = button::Button(ulvo_gui::ElementId(spec.key + "-button"), ulvo_ui::i18n::tr(cx.app(), spec.key))
                     .size(button::ButtonSize::Small)
                     .variant(spec.danger ? button::ButtonVariant::Danger : button::ButtonVariant::Secondary);
    row = std::move(row).child(run_on_click(std::move(shown), cx.weak_entity(), std::move(spec.action)));
  }
  return ulvo_gui::AnyElement(std::move(row));
}

ulvo_gui::AnyElement pane_title(std::string title, ulvo_components::data_display::records::DescriptionList rows,
                                ulvo_gui::AnyElement buttons, TreeContext& cx) {
  const auto& palette = cx.app().global<ulvo_components::theme::Theme>().palette;
  return ulvo_gui::AnyElement(div()
                                  .flex()
                                  .flex_col()
                                  .size_full()
                                  .p(rems(0.75f))
                                  .gap(rems(0.75f))
                                  .child(div().id("tree-place-title").font_weight(600).text_color(palette.fg).child(std::move(title)))
                                  .child(std::move(rows))
                                  .child(std::move(buttons)));
}

}  // namespace ulvo_tree::tree
