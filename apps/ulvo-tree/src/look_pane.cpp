/*
 * Draws the header of a file view: a title worded for a blame or for a file log, and a button that
 * closes the view. `tree.look` alone decides whether the header appears. The button clears that
 * field and notifies, so a later draw finds it empty and leaves the header out.
 */
#include "apps/ulvo-tree/src/look_pane.h"

#include <utility>

#include "components/src/buttons/icon_button.h"
#include "components/src/theme.h"
#include "libs/ulvo-gui/div.h"
#include "libs/ulvo-gui/text.h"
#include "libs/ulvo-ui/i18n.h"

namespace ulvo_tree::tree {

namespace {

namespace icon_button = ulvo_components::buttons::icon_button;
using ulvo_gui::AnyElement;
using ulvo_gui::div;
using ulvo_gui::px;
using ulvo_gui::rems;
using ulvo_ui::i18n::tr;

AnyElement header(const FileView& look, const ulvo_gui::WeakEntity<Ruvo>& weak, ulvo_gui::App& app) {
  const auto& palette = app.global<ulvo_components::theme::Theme>().palette;
  // Every kind other than `Blame` gets the file log title.
  const char* key = look.kind == FileView::Kind::Blame ? "tree.blame.of" : "tree.file_log.of";
  auto close = icon_button::IconButton("tree-look-close", icon_button::IconName::X)
                   .label(tr(app, "tree.close_look"))
                   .size(ulvo_components::buttons::button::ButtonSize::Small)
                   .variant(ulvo_components::buttons::button::ButtonVariant::Ghost)
                   .on_click([weak](const ulvo_gui::ClickEvent&, ulvo_gui::Window&, ulvo_gui::App& owner) {
                     // The click comes after the draw that made the button, so the handler
                     // captures the weak handle and reaches the workspace through `with_tree`.
                     with_tree(weak, owner, [](Ruvo& tree, TreeContext& cx) {
                       tree.look.reset();
                       cx.notify();
                     });
                   });
  // The title takes the free width of the row. Its zero basis and zero minimum let it shrink below
  // the width of its text, so a long path is truncated and does not push the close button out of
  // the pane.
  return AnyElement(div()
                        .id("tree-look-header")
                        .flex()
                        .flex_row()
                        .items_center()
                        .padding_y(rems(0.375f))
                        .padding_x(rems(0.5f))
                        .gap(rems(0.5f))
                        .border_b(px(1))
                        .border_color(palette.border)
                        .child(div()
                                   .id("tree-look-title")
                                   .flex_1()
                                   .flex_basis(px(0))
                                   .min_w(px(0))
                                   .text_color(palette.fg)
                                   .child(ulvo_gui::text(tr(app, key, {{"path", look.path}})).truncate()))
                        .child(std::move(close)));
}

}  // namespace

AnyElement render_look_pane(Ruvo& tree, ulvo_gui::Window&, TreeContext& cx) {
  ulvo_gui::App& app = cx.app();
  auto pane = div().id("tree-look").flex().flex_col().size_full();
  // This return guards the `*tree.look` below; without a view the pane is an empty column that
  // keeps its id and size.
  if (!tree.look) return AnyElement(std::move(pane));
  return AnyElement(std::move(pane)
                        .child(header(*tree.look, cx.weak_entity(), app))
                        .child(div().id("tree-look-body").flex().flex_1().flex_basis(px(0)).min_h(px(0))));
}

}  // namespace ulvo_tree::tree
