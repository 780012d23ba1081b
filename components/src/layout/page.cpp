#include "components/src/layout/page.h"

#include "components/src/theme.h"
#include "libs/ulvo-gui/app.h"
#include "libs/ulvo-gui/div.h"

namespace ulvo_components::layout::page {

using ulvo_gui::div;
using ulvo_gui::px;

ulvo_gui::AnyElement AppShell::render(ulvo_gui::Window&, ulvo_gui::App& app) {
  const auto& palette = app.global<theme::Theme>().palette;
  // Minimum sizes of 0 let the content shrink below what it holds instead of pushing the side
  // column or the footer out of the window.
  auto content = div().flex().flex_col().flex_1().min_w(px(0)).children(std::move(children_));
  auto middle = div().flex().flex_row().flex_1().min_h(px(0));
  if (side_) middle = std::move(middle).child(std::move(side_));
  middle = std::move(middle).child(std::move(content));

  auto root = div().size_full().flex().flex_col().bg(palette.bg).text_color(palette.fg);
  if (top_) root = std::move(root).child(std::move(top_));
  root = std::move(root).child(std::move(middle));
  if (bottom_) root = std::move(root).child(std::move(bottom_));
  return root;
}

}  // namespace ulvo_components::layout::page
