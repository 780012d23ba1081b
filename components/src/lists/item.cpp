/*
 * Draws list rows and stacks them into a list, with sizes and colours taken from the global theme.
 * A row is built from the outside in: its frame and state styling, then an optional leading
 * element, a column of text lines and an optional trailing element, all wrapped in an
 * accessibility node. Rendering moves elements and strings out of the row's fields, so the order
 * of the steps matters and a rendered row cannot be drawn again. `List` treats its children as
 * opaque elements and adds only the spacing or dividers between them.
 */
#include "components/src/lists/item.h"

#include <algorithm>
#include <array>

#include "components/src/theme.h"
#include "libs/ulvo-gui/accessibility.h"
#include "libs/ulvo-gui/app.h"
#include "libs/ulvo-gui/div.h"

namespace ulvo_components::lists::item {

namespace {

using ulvo_gui::percent;
using ulvo_gui::px;
using ulvo_gui::rems;

float min_row_height(std::uint8_t density) {
  constexpr std::array<float, 3> kHeights{1.75f, 2.0f, 2.25f};
  // Densities above 2 use the last height: 0 gives 1.75 rem, while 2 and 5 both give 2.25 rem.
  return kHeights[std::min<std::size_t>(density, 2)];
}

theme::palette::Color tone_color(LabelTone tone, const theme::palette::Palette& palette) {
  switch (tone) {
    case LabelTone::Normal: return palette.fg;
    case LabelTone::Muted: return palette.fg_muted;
    case LabelTone::Subtle: return palette.fg_subtle;
    case LabelTone::Faded: return palette.fg_disabled;
  }
  // Reached only by a value outside the enum; leaving out a `default` lets the compiler warn when
  // a new tone has no case.
  return palette.fg;
}

// One line of the text column, fitted by the rows' rule: the label is the row's name, cut in its
// middle; a detail or note is cut at its end.
ulvo_gui::Div text_line(row_line::Part part, float size_px, theme::palette::Color color, const theme::Theme& theme) {
  // Sizes are given in pixels at 16 px per rem and then scaled: 13 at a text scale of 1 becomes
  // 0.8125 rem. The zero minimum widths here and on the inner line let the text become narrower
  // than its content, so that it is cut instead of widening the row.
  return ulvo_gui::div()
      .flex()
      .min_w(px(0))
      .line_height(percent(140))
      .text_size(rems(size_px / 16.0f * theme.text_scale))
      .text_color(color)
      .child(row_line::row_line({std::move(part)}).flex_1().min_w(px(0)));
}

row_line::Part secondary(std::string text) {
  row_line::Part part = row_line::detail_part(std::move(text));
  part.least = 1;  // the line's only text: cut to what fits, down to a rem
  return part;
}

}  // namespace

ulvo_gui::AnyElement ListItem::render(ulvo_gui::Window&, ulvo_gui::App& app) {
  Fields& f = *f_;
  const theme::Theme& theme = app.global<theme::Theme>();
  const auto& palette = theme.palette;

  auto root = ulvo_gui::div()
                  .id(f.id)
                  .flex()
                  .flex_row()
                  .items_center()
                  .gap(rems(0.75f))
                  .padding_y(rems(0.375f))
                  .padding_x(rems(0.75f))
                  .min_h(rems(min_row_height(theme.density)))
                  .rounded(rems(6.0f / 16.0f * theme.radius_scale))
                  .border(px(1))
                  // Marking only colours the border, so it never shifts the content.
                  .border_color(f.marked ? palette.focus : ulvo_gui::Hsla{0, 0, 0, 0});
  if (f.selected) root = std::move(root).bg(palette.active);
  if (f.unavailable) root = std::move(root).opacity(0.5f);
  // A row without a handler, or an unavailable one, gets no pointer cursor, hover colour or click
  // handler, so it does not look or act clickable.
  if (f.on_click && !f.unavailable) {
    root = std::move(root).cursor_pointer();
    // A selected row gets no hover style, which would replace the background that marks it as
    // selected.
    if (!f.selected) {
      // Copied by value because the closure outlives this call, while `palette` is only a
      // reference into the theme.
      auto hover = palette.hover;
      root = std::move(root).hover([hover](ulvo_gui::StyleRefinement s) { return std::move(s).bg(hover); });
    }
    root = std::move(root)
               .on_mouse_down(ulvo_gui::MouseButton::Left,
                              [](const ulvo_gui::MouseDownEvent&, ulvo_gui::PointerDispatch& pointer, ulvo_gui::Window&,
                                 ulvo_gui::App&) { pointer.prevent_default(); })
               .on_click(f.on_click);
  }

  // The leading and trailing boxes do not shrink, so in a narrow row the text column between them
  // gives up the width.
  if (f.leading) root = std::move(root).child(ulvo_gui::div().flex_none().child(std::move(f.leading)));
  auto label = text_line(row_line::name_part(f.label, f.label_cut), 13, tone_color(f.tone, palette), theme);
  // Weight and strikethrough go on the label's line alone; the detail and note keep their plain
  // style.
  if (f.strong) label = std::move(label).font_weight(600);
  if (f.struck) label = std::move(label).strikethrough(ulvo_gui::Strikethrough{});
  auto column = ulvo_gui::div().flex().flex_col().flex_1().min_w(px(0)).child(std::move(label));
  // An absent detail or note adds no line, so the row can shrink to its minimum height.
  if (f.detail) column = std::move(column).child(text_line(secondary(*f.detail), 12, palette.fg_muted, theme));
  if (f.note) column = std::move(column).child(text_line(secondary(*f.note), 12, palette.fg_subtle, theme));
  root = std::move(root).child(std::move(column));
  if (f.trailing) {
    root = std::move(root).child(ulvo_gui::div()
                                     .flex_none()
                                     .text_size(rems(12.0f / 16.0f * theme.text_scale))
                                     .text_color(palette.fg_subtle)
                                     .child(std::move(f.trailing)));
  }

  // The label and the detail were copied into their lines above, so the node takes them.
  auto node = ulvo_gui::accessible(std::move(root), ulvo_gui::AccessibleRole::ListItem)
                  .name(std::move(f.label))
                  .description(std::move(f.detail).value_or(std::string()))
                  .selected(f.selected);
  // The position is passed on only when the row was given one; otherwise the node is returned
  // without it.
  if (!f.set_position) return ulvo_gui::AnyElement(std::move(node));
  return ulvo_gui::AnyElement(std::move(node).set_position(f.set_position->first, f.set_position->second));
}

ulvo_gui::AnyElement List::render(ulvo_gui::Window&, ulvo_gui::App& app) {
  const auto& palette = app.global<theme::Theme>().palette;
  auto root = ulvo_gui::div().flex().flex_col();
  // Rows are separated either by this gap or by divider lines, not by both.
  if (!divided_) root = std::move(root).gap(rems(0.125f));
  for (std::size_t i = 0; i < children_.size(); ++i) {
    // A column, so that the row in it takes the list's whole width.
    auto box = ulvo_gui::div().flex().flex_col();
    // The line belongs to the top of each later row, so three rows get two lines and none appears
    // above the first or below the last.
    if (divided_ && i > 0) box = std::move(box).border_t(px(1)).border_color(palette.border);
    root = std::move(root).child(std::move(box).child(std::move(children_[i])));
  }
  return root;
}

}  // namespace ulvo_components::lists::item
