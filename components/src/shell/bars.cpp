/*
 * Renders the status bar and its items, and supplies the free functions that fill a bar. An item
 * becomes a row of leading element and label that reacts to the pointer if it has a click action.
 * The bar lays its two groups at opposite ends, with its height taken from the theme's density.
 * The fill functions take a bar by value and return it, so the caller must keep the result.
 */
#include "components/src/shell/bars.h"

#include <algorithm>
#include <array>

#include "components/src/theme.h"
#include "libs/ulvo-gui/app.h"
#include "libs/ulvo-gui/div.h"

namespace ulvo_components::shell::bars {

using ulvo_gui::div;
using ulvo_gui::px;
using ulvo_gui::rems;

float status_bar_height(std::uint8_t density) {
  static constexpr std::array<float, 3> heights{1.25f, 1.5f, 1.75f};
  // Densities past the table use its last entry: 0 gives 1.25, 1 gives 1.5, and 2 or 7 gives 1.75.
  return heights[std::min<std::size_t>(density, heights.size() - 1)];
}

ulvo_gui::AnyElement StatusBarItem::render(ulvo_gui::Window&, ulvo_gui::App& app) {
  const auto& theme = app.global<theme::Theme>();
  // The same id on the row: a click keeps its press under it between frames.
  auto row = div()
                 .id(id_)
                 .flex()
                 .flex_row()
                 .items_center()
                 .gap(rems(0.25f))
                 .h_full()
                 .min_w(px(0))
                 .flex_shrink(1)
                 .padding_x(rems(0.375f))
                 .rounded(rems(0.25f * theme.radius_scale));
  if (leading_) row = std::move(row).child(std::move(leading_));
  // A box of least width 0 lets a narrow bar squeeze the label.
  if (label_) row = std::move(row).child(div().min_w(px(0)).child(ulvo_gui::text(*label_)));
  // The hover colour is copied into the closure, which then needs no reference to the theme when
  // it runs later.
  if (on_click_) {
    auto hover = theme.palette.hover;
    row = std::move(row)
              .cursor_pointer()
              .hover([hover](ulvo_gui::StyleRefinement s) { return std::move(s).bg(hover); })
              .on_click(std::move(on_click_));
  }
  return row;
}

ulvo_gui::AnyElement StatusBar::render(ulvo_gui::Window&, ulvo_gui::App& app) {
  const auto& theme = app.global<theme::Theme>();
  // Both groups may shrink to nothing and clip what overflows, so a crowded group gives way
  // instead of widening the bar.
  auto group = [](std::vector<ulvo_gui::AnyElement> elements) {
    return div()
        .flex()
        .flex_row()
        .items_center()
        .gap(rems(0.125f))
        .h_full()
        .min_w(px(0))
        .overflow_hidden()
        .flex_shrink(1)
        .children(std::move(elements));
  };
  auto bar = div();
  // The caller's style must go in before the chain below. Assigned afterwards, it would replace
  // the height, colours and layout set there.
  bar.style() = std::move(style_);
  return std::move(bar)
      .flex()
      .flex_row()
      .flex_none()
      .flex_basis(ulvo_gui::auto_length())
      .items_center()
      .justify_between()
      .gap(rems(0.5f))
      .h(rems(status_bar_height(theme.density)))
      .padding_x(rems(0.25f))
      .bg(theme.palette.bg)
      .border_t(px(1))
      .border_color(theme.palette.border)
      .text_size(rems(11.0f / 16.0f * theme.text_scale))
      .text_color(theme.palette.fg_muted)
      .child(group(std::move(start_)))
      .child(group(std::move(end_)).justify_end());
}

StatusBar status_bar_new() { return StatusBar(); }

StatusBar status_bar_start(StatusBar bar, ulvo_gui::AnyElement element) {
  bar.start().push_back(std::move(element));
  return bar;
}

StatusBar status_bar_end(StatusBar bar, ulvo_gui::AnyElement element) {
  bar.end().push_back(std::move(element));
  return bar;
}

// Wraps the item as a general element, so it lines up with whatever else the start group holds.
StatusBar status_bar_child(StatusBar bar, StatusBarItem item) {
  return status_bar_start(std::move(bar), ulvo_gui::AnyElement(std::move(item)));
}

StatusBarItem status_bar_item_text(StatusBarItem item, std::string text) {
  return std::move(item).label(std::move(text));
}

}  // namespace ulvo_components::shell::bars
