/*
 * Collects label and value rows and lays them out as one column. The two helpers take the list by
 * value, move it through `row` and return it, so a caller has to keep the result. Whether a row
 * carries `value_text` decides in `render` if it gets an accessible name and which id it takes.
 */
#include "components/src/data_display/records.h"

#include "components/src/theme.h"
#include "libs/ulvo-gui/accessibility.h"
#include "libs/ulvo-gui/app.h"
#include "libs/ulvo-gui/div.h"

namespace ulvo_components::data_display::records {

using ulvo_gui::px;
using ulvo_gui::rems;

DescriptionList description_list_row_element(DescriptionList list, std::string label, ulvo_gui::AnyElement value) {
  return std::move(list).row({std::move(label), std::move(value), std::nullopt});
}

DescriptionList description_list_row_text(DescriptionList list, std::string label, std::string text) {
  // In a column the text takes the value's width and wraps to it, breaking inside a word wider
  // than that (a commit id in a narrow pane), where a row would let the word run past the edge.
  ulvo_gui::AnyElement value = ulvo_gui::div().flex().flex_col().min_w(px(0)).child(ulvo_gui::text(text));
  // `text` is moved only here, after the shown element has been built from it.
  return std::move(list).row({std::move(label), std::move(value), std::move(text)});
}

ulvo_gui::AnyElement DescriptionList::render(ulvo_gui::Window&, ulvo_gui::App& app) {
  const theme::Theme& theme = app.global<theme::Theme>();
  const auto& palette = theme.palette;
  auto root = ulvo_gui::div().flex().flex_col().text_size(rems(13.0f / 16.0f * theme.text_scale));
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    // Not const, because the value element is moved out of the row below; the rows cannot supply
    // their values a second time.
    DescriptionRow& row = rows_[i];
    std::optional<std::string> name;
    if (row.value_text) name = fmt::format("{}: {}", row.label, *row.value_text);
    // The index keeps the ids of unnamed rows apart: an element in second place gets
    // "description-1".
    ulvo_gui::ElementId id = name ? ulvo_gui::ElementId(*name) : ulvo_gui::element_id("description-{}", i);

    auto label = ulvo_gui::div().text_color(palette.fg_muted).child(ulvo_gui::text(row.label));
    if (stacked_) label = std::move(label).text_size(rems(12.0f / 16.0f * theme.text_scale));
    else label = std::move(label).w(rems(10)).flex_none();
    // Side by side, the label's 10 rem, the 1 rem gap and this 5 rem minimum need 16 rem; in a
    // narrower row the value wraps below its label. Stacked, it may shrink freely.
    auto value = ulvo_gui::div()
                     .flex()
                     .flex_1()
                     .min_w(rems(stacked_ ? 0.0f : 5.0f))
                     .text_color(palette.fg)
                     .child(ulvo_gui::div().flex_1().min_w(px(0)).child(std::move(row.value)));

    auto line = ulvo_gui::div().id(id).flex().padding_y(rems(0.5f));
    if (stacked_) line = std::move(line).flex_col().gap(rems(0.125f));
    else line = std::move(line).flex_row().flex_wrap().items_end().gap_x(rems(1)).gap_y(rems(0.125f));
    // The last row is left without a line, so a single row has none: 0 + 1 < 1 is false.
    if (dividers_ && i + 1 < rows_.size()) line = std::move(line).border_b(px(1)).border_color(palette.border);
    line = std::move(line).child(std::move(label)).child(std::move(value));

    if (name) root = std::move(root).child(ulvo_gui::accessible(std::move(line), ulvo_gui::AccessibleRole::Label).name(*name));
    else root = std::move(root).child(std::move(line));
  }
  return root;
}

}  // namespace ulvo_components::data_display::records
