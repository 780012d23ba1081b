/*
 * Draws the commits of one file as rows beside a timeline. `FileHistory::render` hands the uniform
 * list a row count and a closure; the list calls the closure with a range of rows, and each of
 * these goes through `file_history_row`. That function asks `timeline_look` which pieces of the
 * line the row has and passes the answer to `timeline_cell`, which draws them. Row ids are built
 * from the list's id and the row index, while the selection is matched by commit hash.
 */
#include "components/src/git/history.h"

#include "components/src/git/badges.h"
#include "components/src/git/refs.h"
#include "components/src/theme.h"
#include "libs/ulvo-gui/accessibility.h"
#include "libs/ulvo-gui/app.h"
#include "libs/ulvo-gui/div.h"
#include "libs/ulvo-gui/uniform_list.h"

namespace ulvo_components::git::history {

namespace {

using ulvo_gui::AnyElement;
using ulvo_gui::App;
using ulvo_gui::div;
using ulvo_gui::ElementId;
using ulvo_gui::px;
using ulvo_gui::rems;
using ulvo_gui::Window;

// A 1-pixel vertical piece of the timeline, or the same space left empty.
ulvo_gui::Div line_piece(ulvo_gui::Div piece, bool drawn, ulvo_gui::Hsla color) {
  // The width is set whether or not the piece is drawn, so leaving out the colour does not move
  // the dot.
  piece = std::move(piece).w(px(1));
  return drawn ? std::move(piece).bg(color) : std::move(piece);
}

// The stub, dot and tail carry the ids "top-{i}", "dot-{i}" and "tail-{i}" under the list's.
AnyElement timeline_cell(ElementId list_id, std::size_t index, const TimelineLook& look, bool selected,
                         const theme::palette::Palette& palette) {
  const auto part = [&](const char* name) { return ElementId(list_id, ElementId(name, static_cast<std::int64_t>(index))); };
  // `selected` changes only the border and `look.filled` only the fill, so the first row can show
  // both at once. The radius is far larger than the dot, which makes it a circle.
  auto dot = div()
                 .id(part("dot"))
                 .flex_none()
                 .size(rems(0.5f))
                 .rounded(px(9999))
                 .border(px(1))
                 .border_color(selected ? palette.focus : palette.border_strong)
                 .bg(look.filled ? palette.focus : palette.bg);
  // The stub keeps its 0.5rem height even when it is not drawn, so the first row's dot sits as far
  // down as the others. The cell stretches to the row's height and the tail grows into what is
  // left, reaching the row's bottom edge.
  return AnyElement(div()
                        .flex()
                        .flex_col()
                        .flex_none()
                        .items_center()
                        .self_stretch()
                        .child(line_piece(div().id(part("top")).flex_none().h(rems(0.5f)), look.top_stub, palette.border))
                        .child(std::move(dot))
                        .child(line_piece(div().id(part("tail")).flex_1(), look.tail, palette.border)));
}

}  // namespace

TimelineLook timeline_look(std::size_t index, std::size_t count) {
  // Without the test for zero, `count - 1` would wrap to the largest `size_t` and any smaller
  // index would get a tail.
  const std::size_t last = count == 0 ? 0 : count - 1;
  // With a count of 3, row 0 has a tail and a filled dot, row 1 a stub and a tail, row 2 a stub
  // alone. A single row has neither line, just the filled dot.
  return TimelineLook{index != 0, index < last, index == 0};
}

AnyElement file_history_row(ElementId list_id, const FileHistoryEntry& entry, std::size_t index, std::size_t count,
                            bool selected, const SelectFn& on_select, App& app) {
  const theme::Theme& theme = app.global<theme::Theme>();
  const auto& palette = theme.palette;
  const commits::CommitEntry& commit = entry.commit;
  auto row = refs::git_row_frame(ElementId(list_id, ulvo_gui::element_id("commit-{}", index)), app)
                 .w_full()
                 .gap(rems(0.75f))
                 .text_size(rems(12.0f / 16.0f * theme.text_scale));
  // Only an unselected row gets a hover colour, so pointing at the selected one does not replace
  // its `active` background.
  if (selected) {
    row = std::move(row).bg(palette.active);
  } else {
    row = std::move(row).hover([hover = palette.hover](ulvo_gui::StyleRefinement s) { return std::move(s).bg(hover); });
  }
  // Without a callback the row has no pointer cursor and no click handler. The handler captures
  // the callback and the hash by value, so it does not reach back through the `entry` reference
  // after this function returns.
  if (on_select) {
    row = std::move(row).cursor_pointer().on_click(
        [on_select, hash = commit.hash](const ulvo_gui::ClickEvent&, Window& window, App& owner) {
          (*on_select)(hash.view(), window, owner);
        });
  }
  // One line of author, date and hash that wraps: what has no room wraps below the line and is
  // hidden whole, never cut; the first still shortens to an ellipsis.
  const auto line = rems(11.0f / 16.0f * theme.text_scale * 1.3f);
  auto part = [](ulvo_gui::Div box, std::string text) {
    return std::move(box).min_w(px(0)).max_w(ulvo_gui::percent(100)).child(ulvo_gui::text(std::move(text)).truncate());
  };
  // At a text scale of 1 the box is 11/16 × 1.3 = 0.89375rem high, exactly one line. The hash part
  // takes at most seven characters; `substr` returns a shorter hash whole.
  auto details = div()
                     .flex()
                     .flex_row()
                     .flex_wrap()
                     .gap(rems(0.5f))
                     .min_w(px(0))
                     .h(line)
                     .line_height(line)
                     .overflow_hidden()
                     .text_size(rems(11.0f / 16.0f * theme.text_scale))
                     .text_color(palette.fg_subtle)
                     .child(part(div(), commit.author.str()))
                     .child(part(div(), commit.date.str()))
                     .child(part(div().font_family(theme.mono_font), std::string(commit.hash.view().substr(0, 7))));
  row = std::move(row)
            .child(timeline_cell(list_id, index, timeline_look(index, count), selected, palette))
            .child(div()
                       .flex()
                       .flex_col()
                       .flex_1()
                       .min_w(px(0))
                       .padding_y(rems(0.375f))
                       .gap(rems(0.125f))
                       .child(div().text_color(palette.fg).child(ulvo_gui::text(commit.subject.str()).truncate()))
                       .child(std::move(details)));
  // A row without counts gets no badge box, and the text column, which grows, takes that width.
  if (entry.stat) {
    row = std::move(row).child(
        div()
            .id(ElementId(list_id, ElementId("stat", static_cast<std::int64_t>(index))))
            .flex_none()
            .padding_y(rems(0.375f))
            .child(badges::DiffStat(entry.stat->first, entry.stat->second)));
  }
  return AnyElement(ulvo_gui::accessible(std::move(row), ulvo_gui::AccessibleRole::ListItem)
                        .name(commit.subject.str())
                        .selected(selected));
}

AnyElement FileHistory::render(Window&, App&) {
  // Null entries count as an empty list. The closure below dereferences `entries` unchecked, so it
  // relies on ranges that stay within this count.
  const std::size_t count = entries_ ? entries_->size() : 0;
  // The closure holds its own copies instead of `this`, and its share of the entries keeps them
  // alive for as long as the list may call it.
  auto build = [list_id = list_id_, entries = entries_, selected = selected_, on_select = on_select_](
                   ulvo_gui::RowRange range, Window&, App& app) {
    std::vector<AnyElement> rows;
    rows.reserve(range.size());
    for (std::size_t i = range.first; i < range.last; ++i) {
      const FileHistoryEntry& entry = (*entries)[i];
      // Matching by hash keeps the mark on the same commit when its index changes; a hash that is
      // not in the list marks no row.
      const bool is_selected = selected && entry.commit.hash.view() == *selected;
      rows.push_back(file_history_row(list_id, entry, i, entries->size(), is_selected, on_select, app));
    }
    return rows;
  };
  return AnyElement(
      div().size_full().child(ulvo_gui::uniform_list(ElementId(list_id_, "rows"), count, std::move(build)).size_full()));
}

}  // namespace ulvo_components::git::history
