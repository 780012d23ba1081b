/*
 * Draws a diff as an optional toolbar above a virtual list of equally high rows. A viewer takes
 * its blocks and change counts from two texts, from ready blocks or from prepared layouts;
 * `render` then finds a row model for them and packs it with the syntax rules, picks and callbacks
 * into one shared `DiffRowsPaint`. The list asks for rows by range, and each row goes to the
 * drawing function of its variant alternative. Clicks report block and line indices, not row
 * numbers, so opening a gap does not change what they mean. The row model sits in the window's
 * element state, where the next render finds it again.
 */
#include "components/src/git/viewer.h"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "components/src/buttons/button.h"
#include "components/src/buttons/segmented.h"
#include "components/src/editor/layout.h"
#include "components/src/git/badges.h"
#include "components/src/i18n.h"
#include "components/src/theme.h"
#include "libs/ulvo-gui/accessibility.h"
#include "libs/ulvo-gui/app.h"
#include "libs/ulvo-gui/div.h"
#include "libs/ulvo-gui/uniform_list.h"
#include "libs/ulvo-gui/window.h"

namespace ulvo_components::git::viewer {

namespace {

using diff::DiffLine;
using diff::DiffLineKind;
using rows::DiffCell;
using rows::DiffRow;
using theme::palette::with_opacity;
using i18n::translate;
using ulvo_gui::AnyElement;
using ulvo_gui::div;
using ulvo_gui::ElementId;
using ulvo_gui::px;
using ulvo_gui::rems;

// Text sizes are fractions of a rem (12/16 = 0.75) and are multiplied by the theme's `text_scale`
// where they are used.
constexpr float kLineTextSize = 12.0f / 16.0f;
constexpr float kNumberTextSize = 11.0f / 16.0f;
// Width of the sign column in a unified row and of the gap in a split half, so the code starts
// equally far from the last number in both layouts. It does not follow `text_scale`.
constexpr float kSignRems = 1.0f;

// The kind's tint; none for context.
std::optional<ulvo_gui::Hsla> line_tint(DiffLineKind kind, const theme::Palette& palette) {
  // The row tint is much fainter than the 0.25 opacity that `styled_diff_text` gives emphasised
  // words, so these still stand out on a tinted row.
  if (kind == DiffLineKind::Added) return with_opacity(palette.success, 0.08f);
  if (kind == DiffLineKind::Removed) return with_opacity(palette.danger, 0.08f);
  return std::nullopt;
}

// The binary search relies on the pairs being sorted by block and then by line, as in (0, 7), (1,
// 2); in an unsorted list a picked line could be missed. A null list means nothing is picked.
bool is_picked(const DiffRowsPaint& paint, const DiffCell& cell) {
  return paint.picked && std::binary_search(paint.picked->begin(), paint.picked->end(), std::pair(cell.block, cell.index));
}

// Blocks are compared by pointer, which keeps the check cheap on every render: an equal diff in a
// new vector counts as a different one and gets new rows. The opened gaps are compared element by
// element, so {1, 2} and {2, 1} differ too. A null model matches nothing.
bool model_of(const std::shared_ptr<const DiffRowsModel>& model, const Blocks& blocks, DiffLayout layout,
              const std::vector<std::size_t>& expanded) {
  return model && model->blocks == blocks && model->layout == layout && model->expanded == expanded;
}

// The model for these blocks, layout and gaps: the kept one while they are the same, else the
// prepared one when it fits, else one built now.
std::shared_ptr<const DiffRowsModel> rows_model(std::shared_ptr<const DiffRowsModel>& kept,
                                               const std::shared_ptr<const DiffRowsModel>& prepared, const Blocks& blocks,
                                               DiffLayout layout, const std::vector<std::size_t>& expanded) {
  if (model_of(kept, blocks, layout, expanded)) return kept;
  // `kept` refers to the slot in the window's element state, so this assignment is what lets the
  // next render return early. A prepared model whose opened gaps differ from `expanded` is passed
  // over here, and the rows are built with the right gaps instead.
  kept = model_of(prepared, blocks, layout, expanded) ? prepared : rows::prepare_rows(blocks, layout, expanded);
  return kept;
}

// A clickable changed line: its id, label, pointer and click; context lines and lines of a viewer
// without a click callback are returned as they are.
AnyElement clickable_line(const DiffRowsPaint& paint, const DiffCell& cell, ulvo_gui::Div row) {
  if (!paint.on_line_click || cell.line->kind == DiffLineKind::Context) return AnyElement(std::move(row));
  // The handler runs after this call has returned, so it captures the shared callback and plain
  // indices, not references to `paint` or `cell`.
  auto click = paint.on_line_click;
  const std::size_t block = cell.block, line = cell.index;
  // The id comes from the block and line, not from the row's position, so a line keeps its id when
  // an opened gap above moves it down.
  row = std::move(row)
            .id(ulvo_gui::element_id("line-{}-{}", block, line))
            .cursor_pointer()
            .on_click([click, block, line](const ulvo_gui::ClickEvent& event, ulvo_gui::Window& window, ulvo_gui::App& app) {
              (*click)(block, line, event.modifiers().shift, window, app);
            });
  return AnyElement(ulvo_gui::accessible(std::move(row), ulvo_gui::AccessibleRole::ListItem)
                        .name(rows::diff_line_label(*cell.line))
                        .selected(is_picked(paint, cell)));
}

// The row's background: the selection when picked, else its kind's tint.
ulvo_gui::Div tinted(ulvo_gui::Div row, const DiffRowsPaint& paint, const DiffCell& cell, const theme::Palette& palette) {
  // A picked line loses its added or removed tint, since the row has a single background; in a
  // unified row the sign still tells the kind.
  if (is_picked(paint, cell)) return std::move(row).bg(palette.selection);
  if (auto tint = line_tint(cell.line->kind, palette)) return std::move(row).bg(*tint);
  return row;
}

// The zero minimum width lets the box become narrower than its text, so a long line is cut at the
// edge and does not push the number cells aside.
ulvo_gui::Div line_text_box(const DiffLine& line, const DiffRowsPaint& paint, ulvo_gui::App& app) {
  return div().flex_1().min_w(px(0)).overflow_hidden().child(styled_diff_text(line, paint.syntax, app));
}

AnyElement header_row(const DiffRowsPaint& paint, const rows::HeaderRow& header, ulvo_gui::App& app) {
  const auto& theme = app.global<theme::Theme>();
  auto row = div()
                 .size_full()
                 .flex()
                 .flex_row()
                 .items_center()
                 .gap(rems(0.5f))
                 .padding_x(rems(0.5f))
                 .bg(theme.palette.hover)
                 .text_color(theme.palette.fg_muted)
                 .child(div().flex_1().min_w(px(0)).overflow_hidden().child(ulvo_gui::text(header.header.str()).no_wrap()));
  // Without a hunk action the header is only text. The handler shares ownership of `run`, so the
  // callback lives as long as the button that may call it.
  if (paint.hunk_action) {
    auto run = paint.hunk_action->run;
    const std::size_t block = header.block;
    row = std::move(row).child(buttons::button::Button(ulvo_gui::element_id("hunk-{}", block), paint.hunk_action->label)
                                   .size(buttons::button::ButtonSize::Small)
                                   .variant(buttons::button::ButtonVariant::Ghost)
                                   .on_click([run, block](const ulvo_gui::ClickEvent&, ulvo_gui::Window& window,
                                                          ulvo_gui::App& owner) { (*run)(block, window, owner); }));
  }
  return AnyElement(std::move(row));
}

AnyElement gap_row(const DiffRowsPaint& paint, const rows::GapRow& gap, ulvo_gui::App& app) {
  const auto& theme = app.global<theme::Theme>();
  const std::string count = std::to_string(gap.hidden);
  // Only a count of exactly 1 takes the singular text; 0 or 12 take the other one, with the number
  // filled in for `n`.
  const std::string label =
      translate(app, gap.hidden == 1 ? "git.diff.unchanged.one" : "git.diff.unchanged.other", {{"n", count}});
  auto row = div()
                 .id(ulvo_gui::element_id("fold-{}", gap.block))
                 .size_full()
                 .flex()
                 .flex_row()
                 .items_center()
                 .padding_x(rems(0.5f))
                 .bg(with_opacity(theme.palette.hover, 0.5f))
                 .text_color(theme.palette.fg_subtle)
                 .child(ulvo_gui::text("\u22ef " + label).no_wrap());
  // Without a callback the row still shows the hidden count, but has no pointer, hover colour or
  // click.
  if (paint.on_expand_gap) {
    auto expand = paint.on_expand_gap;
    const std::size_t block = gap.block;
    // Copied by value because the hover function can run after the `theme` reference has gone out
    // of scope.
    const auto hovered = theme.palette.fg;
    row = std::move(row)
              .cursor_pointer()
              .hover([hovered](ulvo_gui::StyleRefinement s) { return std::move(s).text_color(hovered); })
              .on_click([expand, block](const ulvo_gui::ClickEvent&, ulvo_gui::Window& window, ulvo_gui::App& owner) {
                (*expand)(block, window, owner);
              });
  }
  return AnyElement(std::move(row));
}

ulvo_gui::Div toolbar(std::string_view path, std::uint64_t added, std::uint64_t removed, DiffLayout layout,
                      std::shared_ptr<const LayoutFn> on_layout_change, ulvo_gui::App& app) {
  using buttons::segmented::SegmentedControl;
  // The inner call adds the unified option and the outer one the split option, so they appear in
  // that order. The selected value comes from `layout` alone: a click changes nothing here until
  // the owner builds the viewer with another layout.
  auto control = buttons::segmented::segmented_option(
      buttons::segmented::segmented_option(SegmentedControl("layout", layout == DiffLayout::Split ? "split" : "unified"),
                                           "unified", translate(app, "git.diff.unified")),
      "split", translate(app, "git.diff.split"));
  // Without a callback the control is still drawn and shows the current layout, but reports no
  // change.
  if (on_layout_change) {
    control = buttons::segmented::segmented_on_change(
        std::move(control), [on_layout_change](const std::string& option, ulvo_gui::Window& window,
                                               ulvo_gui::App& owner) { (*on_layout_change)(option, window, owner); });
  }
  return div()
      .flex()
      .flex_row()
      .flex_none()
      .items_center()
      .gap(rems(0.75f))
      .padding_x(rems(0.5f))
      .padding_y(rems(0.25f))
      .child(div().flex_1().min_w(px(0)).child(ulvo_gui::text(std::string(path)).truncate()))
      .child(badges::DiffStat(added, removed))
      .child(std::move(control).size(buttons::button::ButtonSize::Small));
}

}  // namespace

DiffViewer::DiffViewer(ulvo_gui::ElementId id, std::string path, std::string_view old_text, std::string_view new_text)
    : viewer_id_(id), path_(std::move(path)) {
  // Reads `path_`, because the `path` argument has already been moved from in the initialiser
  // list.
  syntax_ = editor::syntax::syntax_for_path(path_);
  blocks_ = std::make_shared<const std::vector<diff::DiffBlock>>(diff::build_text_diff(old_text, new_text, 3));
  // The counts are taken from the whole texts, not from the blocks just built; `blocks` and
  // `prepared` replace both together, so the toolbar keeps matching the rows.
  const auto counts = diff::count_changed_lines(old_text, new_text);
  added_ = counts.added;
  removed_ = counts.removed;
}

// `blocks` must not be null, as it is dereferenced for the counts. Layouts given earlier through
// `prepared` may stay: they hold another blocks pointer, so `model_of` turns them down.
DiffViewer DiffViewer::blocks(Blocks blocks) && {
  blocks_ = std::move(blocks);
  const auto counts = diff_line_counts(*blocks_);
  added_ = counts.added;
  removed_ = counts.removed;
  return std::move(*this);
}

// Either layout may be absent; the unified one is taken first for the blocks and counts, and with
// neither the viewer stays as it was. Sharing the layout's own blocks pointer is what makes
// `model_of` accept the prepared rows later.
DiffViewer DiffViewer::prepared(rows::PreparedLayouts layouts) && {
  const auto& any = layouts.unified ? layouts.unified : layouts.split;
  if (!any) return std::move(*this);
  blocks_ = any->blocks;
  added_ = any->counts.added;
  removed_ = any->counts.removed;
  // Has to come last: `any` refers into `layouts`, and moving that earlier would empty the pointer
  // the lines above read.
  prepared_ = std::move(layouts);
  return std::move(*this);
}

// Density 0 gives 1.25 rem, 1 gives 1.5, and 2 or anything higher gives 1.75, so an unknown step
// cannot index past the table.
float diff_row_rems(std::uint8_t density) {
  constexpr std::array<float, 3> kHeights{1.25f, 1.5f, 1.75f};
  return kHeights[std::min<std::size_t>(density, 2)];
}

ulvo_gui::Text styled_diff_text(const DiffLine& line, const editor::syntax::SyntaxRules* syntax, ulvo_gui::App& app) {
  using editor::layout::StyleRun;
  const auto& palette = app.global<theme::Theme>().palette;
  const std::string_view text = line.text.view();
  std::vector<StyleRun> runs;
  // Without syntax rules the text has emphasis runs only.
  if (syntax) runs = editor::layout::syntax_style_runs(text, *syntax, palette.syntax);
  const auto emphasis = line.kind == DiffLineKind::Added ? with_opacity(palette.success, 0.25f)
                                                         : with_opacity(palette.danger, 0.25f);
  for (const auto& range : line.emphasis) {
    // Ranges are cut to the text, and those left empty are dropped. With 5 bytes of text, 3 to 9
    // becomes 3 to 5, while 6 to 9 ends at 5, before its start, and is skipped.
    const std::size_t end = std::min<std::size_t>(range.end, text.size());
    if (range.start < end) runs.push_back({range.start, end, {.background = emphasis}});
  }
  // Stable, so a syntax run stays ahead of an emphasis run starting at the same byte and the
  // combined segment keeps the syntax colour under the tinted background.
  std::stable_sort(runs.begin(), runs.end(), [](const StyleRun& a, const StyleRun& b) { return a.start < b.start; });
  std::vector<ulvo_gui::StyledRun> styled;
  std::size_t at = 0;
  // The styled text takes run lengths, not offsets, so every stretch between two segments needs an
  // unstyled run of its own. Segments 4 to 7 and 9 to 12 become lengths 4 plain, 3 styled, 2
  // plain, 3 styled; without the plain ones the styles would slide towards the start. Text after
  // the last segment gets no run.
  for (const auto& run : editor::layout::split_style_runs(std::move(runs))) {
    if (run.start > at) styled.push_back({static_cast<std::uint32_t>(run.start - at), {}});
    ulvo_gui::TextStyleRefinement style;
    style.color = run.style.color;
    style.background = run.style.background;
    styled.push_back({static_cast<std::uint32_t>(run.end - run.start), std::move(style)});
    at = run.end;
  }
  return ulvo_gui::styled_text(std::string(text), std::move(styled)).no_wrap();
}

// The width follows from `digits`, which callers take from the model and not from this number, so
// the cells line up over all rows.
AnyElement diff_number_cell(std::optional<std::uint64_t> number, std::size_t digits, ulvo_gui::App& app) {
  const auto& theme = app.global<theme::Theme>();
  auto cell = div()
                  .flex_none()
                  .w(rems(rows::number_cell_rems(digits, theme.text_scale)))
                  .pr(rems(0.25f))
                  .flex()
                  .flex_row()
                  .justify_end()
                  .text_size(rems(kNumberTextSize * theme.text_scale))
                  .text_color(theme.palette.fg_subtle);
  // A cell without a number keeps its width, so the columns after it stay in place.
  if (number) cell = std::move(cell).child(std::to_string(*number));
  return AnyElement(std::move(cell));
}

AnyElement diff_line_row(const DiffRowsPaint& paint, const DiffCell& cell, ulvo_gui::App& app) {
  const auto& palette = app.global<theme::Theme>().palette;
  const DiffLine& line = *cell.line;
  // A context line gets a space, and the fixed column width keeps its text aligned with the
  // changed lines.
  const char* sign = line.kind == DiffLineKind::Added ? "+" : line.kind == DiffLineKind::Removed ? "\u2212" : " ";
  auto row = div()
                 .size_full()
                 .flex()
                 .flex_row()
                 .items_center()
                 .child(diff_number_cell(line.old_number, paint.model->digits, app))
                 .child(diff_number_cell(line.new_number, paint.model->digits, app))
                 .child(div().flex_none().w(rems(kSignRems)).text_color(palette.fg_subtle).child(sign))
                 .child(line_text_box(line, paint, app));
  // The background goes on first, because `clickable_line` returns a finished `AnyElement` that
  // can no longer be styled as a `Div`.
  return clickable_line(paint, cell, tinted(std::move(row), paint, cell, palette));
}

AnyElement split_cell(const DiffRowsPaint& paint, ElementId id, const std::optional<DiffCell>& cell, bool left,
                      ulvo_gui::App& app) {
  const auto& palette = app.global<theme::Theme>().palette;
  auto half = div().id(id).flex_1().min_w(px(0)).h_full().overflow_hidden();
  // A half with no line to show gets a faint fill, which sets it apart from a line that is merely
  // blank.
  if (!cell) return AnyElement(std::move(half).bg(with_opacity(palette.hover, 0.5f)));
  const DiffLine& line = *cell->line;
  // No sign column stands between the number and the code here, so a gap of its width does.
  auto inner = div()
                   .size_full()
                   .flex()
                   .flex_row()
                   .items_center()
                   .gap(rems(kSignRems))
                   .child(diff_number_cell(left ? line.old_number : line.new_number, paint.model->digits, app))
                   .child(line_text_box(line, paint, app));
  // Tint and click go on the inner box, which fills the half; the half itself keeps the id given
  // by the caller.
  return AnyElement(std::move(half).child(clickable_line(paint, *cell, tinted(std::move(inner), paint, *cell, palette))));
}

// `index` must be below the model's row count, as it is not checked here; `render_diff_rows` keeps
// to that bound.
void collect_diff_row_elements(const DiffRowsPaint& paint, std::size_t index, std::vector<AnyElement>& out,
                               ulvo_gui::App& app) {
  const auto& theme = app.global<theme::Theme>();
  // The height depends on the density alone, never on the row's type or text, as the uniform list
  // needs rows of one height.
  auto row = div()
                 .w_full()
                 .h(rems(diff_row_rems(theme.density)))
                 .flex()
                 .flex_row()
                 .overflow_hidden()
                 .font_family(theme.mono_font)
                 .no_ligatures()
                 .text_size(rems(kLineTextSize * theme.text_scale));
  const DiffRow& model_row = paint.model->rows[index];
  if (const auto* header = std::get_if<rows::HeaderRow>(&model_row)) {
    out.emplace_back(std::move(row).child(header_row(paint, *header, app)));
  } else if (const auto* gap = std::get_if<rows::GapRow>(&model_row)) {
    out.emplace_back(std::move(row).child(gap_row(paint, *gap, app)));
  } else if (const auto* line = std::get_if<rows::LineRow>(&model_row)) {
    out.emplace_back(std::move(row).child(diff_line_row(paint, line->cell, app)));
  } else {
    // Takes whatever the branches above left over: a new row type without its own branch would
    // make `std::get` throw `std::bad_variant_access`.
    const auto& split = std::get<rows::SplitRow>(model_row);
    // The halves are named by row index, since an empty half has no block and line to be named by.
    const auto at = static_cast<std::int64_t>(index);
    out.emplace_back(std::move(row)
                         .child(split_cell(paint, ulvo_gui::element_id("left-{}", at), split.left, true, app))
                         .child(div().flex_none().w(px(1)).h_full().bg(theme.palette.border))
                         .child(split_cell(paint, ulvo_gui::element_id("right-{}", at), split.right, false, app)));
  }
}

std::vector<AnyElement> render_diff_rows(const DiffRowsPaint& paint, std::size_t first, std::size_t last,
                                         ulvo_gui::App& app) {
  std::vector<AnyElement> out;
  // `last` must not be below `first`, or the unsigned difference wraps around to a huge
  // reservation.
  out.reserve(last - first);
  // The range is also cut at the end of the model: with 10 rows, asking for 8 to 12 yields two
  // elements.
  for (std::size_t i = first; i < last && i < paint.model->rows.size(); ++i) collect_diff_row_elements(paint, i, out, app);
  return out;
}

AnyElement render_diff_viewer(ElementId id, std::string_view path, std::uint64_t added, std::uint64_t removed,
                              DiffLayout layout, bool hide_toolbar, std::shared_ptr<const LayoutFn> on_layout_change,
                              std::shared_ptr<const DiffRowsPaint> paint, ulvo_gui::App& app) {
  const auto& palette = app.global<theme::Theme>().palette;
  // Full size in a plain box, and the rest of a column when it stands in one.
  auto root = div().id(id).size_full().flex_1().flex().flex_col().min_h(px(0)).bg(palette.bg).text_color(palette.fg);
  // With the toolbar hidden, `on_layout_change` is dropped unused, and switching the layout is
  // left to the owner.
  if (!hide_toolbar) {
    root = std::move(root).child(toolbar(path, added, removed, layout, std::move(on_layout_change), app).border_b(px(1)).border_color(palette.border));
  }
  const std::size_t count = paint->model->rows.size();
  // The row callback holds `paint` by shared pointer, so the model and callbacks stay alive while
  // the list can still ask for rows.
  auto list = ulvo_gui::uniform_list("rows", count, [paint](ulvo_gui::RowRange range, ulvo_gui::Window&, ulvo_gui::App& owner) {
                return render_diff_rows(*paint, range.first, range.last, owner);
              })
                  .flex_1()
                  .w_full()
                  .min_h(px(0));
  return AnyElement(std::move(root).child(std::move(list)));
}

AnyElement DiffViewer::render(ulvo_gui::Window& window, ulvo_gui::App& app) {
  // The state is keyed by the viewer's id, so two viewers with the same global id would keep
  // replacing each other's rows. It starts as a null pointer, which `model_of` rejects, so the
  // first render takes the prepared rows or builds them.
  auto& kept = window.element_state<std::shared_ptr<const DiffRowsModel>>(window.global_id(ElementId(viewer_id_, "rows-model")),
                                                                          [] { return std::shared_ptr<const DiffRowsModel>(); });
  // Made afresh on each render, so new picks and callbacks take effect at once even when the row
  // model is reused.
  auto paint = std::make_shared<DiffRowsPaint>();
  paint->model = rows_model(kept, prepared_.of(layout_), blocks_, layout_, expanded_);
  paint->syntax = syntax_;
  paint->picked = picked_;
  paint->hunk_action = hunk_action_;
  paint->on_line_click = on_line_click_;
  paint->on_expand_gap = on_expand_gap_;
  return render_diff_viewer(viewer_id_, path_, added_, removed_, layout_, hide_toolbar_, on_layout_change_,
                            std::move(paint), app);
}

}  // namespace ulvo_components::git::viewer
