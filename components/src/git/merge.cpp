/*
 * Flattens merge chunks into one list of rows and draws them as three columns of equal width.
 * `merge_rows` makes the rows and numbers the conflicts; `ThreeWayMerge::render` keeps the result
 * in window state under the view's id and remakes it when it is given another chunk pointer. The
 * list's closure then sends a row to `header_row` or `line_row` by its type. The conflict number
 * in a header is both the index into the taken list and the number a take button reports to the
 * owner.
 */
#include "components/src/git/merge.h"

#include <algorithm>

#include "components/src/buttons/button.h"
#include "components/src/git/viewer.h"
#include "components/src/i18n.h"
#include "components/src/primitives/icon.h"
#include "components/src/theme.h"
#include "libs/ulvo-gui/accessibility.h"
#include "libs/ulvo-gui/app.h"
#include "libs/ulvo-gui/div.h"
#include "libs/ulvo-gui/uniform_list.h"
#include "libs/ulvo-gui/window.h"

namespace ulvo_components::git::merge {
namespace {

using theme::palette::with_opacity;
using ulvo_gui::AnyElement;
using ulvo_gui::App;
using ulvo_gui::ElementId;
using ulvo_gui::px;
using ulvo_gui::rems;
using ulvo_gui::Window;

// The take buttons appear in this order in a header.
constexpr std::array<ConflictChoice, 3> kChoices{ConflictChoice::Ours, ConflictChoice::Theirs, ConflictChoice::Both};

// Tells a side that has ended from a blank line: past the end the result is none, while a line of
// just "\r\n" gives an empty string. All trailing '\r' and '\n' are cut, so "a\r\n" becomes "a".
std::optional<std::string> line_at(const std::vector<std::string>& lines, std::size_t i) {
  if (i >= lines.size()) return std::nullopt;
  std::string_view line = lines[i];
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  return std::string(line);
}

// The tints of a line's three cells by its chunk's kind: ours, base, theirs.
std::array<std::optional<ulvo_gui::Hsla>, 3> cell_tints(MergeChunkKind kind, const theme::palette::Palette& palette) {
  const auto changed = with_opacity(palette.success, 0.10f);
  // The base cell is tinted only in a conflict. An unchanged chunk leaves the switch and gets
  // three empty values, which `line_row` draws without a background.
  switch (kind) {
    case MergeChunkKind::OursChanged: return {changed, std::nullopt, std::nullopt};
    case MergeChunkKind::TheirsChanged: return {std::nullopt, std::nullopt, changed};
    case MergeChunkKind::BothChanged: return {changed, std::nullopt, changed};
    case MergeChunkKind::Conflict: {
      const auto conflict = with_opacity(palette.warning, 0.14f);
      return {conflict, conflict, conflict};
    }
    case MergeChunkKind::Unchanged: break;
  }
  return {};
}

std::string_view take_key(ConflictChoice choice) {
  switch (choice) {
    case ConflictChoice::Ours: return "git.merge.take_ours";
    case ConflictChoice::Theirs: return "git.merge.take_theirs";
    case ConflictChoice::Both: break;
  }
  return "git.merge.take_both";
}

// Takes the raw number from the taken list, where 0 and 1 match `ConflictChoice`. Anything else
// reads as both sides, `kNotTaken` included, so the caller must rule that value out first, as
// `header_row` does.
std::string_view side_key(std::uint8_t choice) {
  if (choice == 0) return "git.merge.ours";
  if (choice == 1) return "git.merge.theirs";
  return "git.merge.both";
}

AnyElement header_row(std::size_t conflict, const std::vector<std::uint8_t>& taken, const TakeFn& on_take,
                      const theme::Theme& theme, App& app) {
  const auto& palette = theme.palette;
  // Conflicts are counted from 0 in the code and from 1 on screen: conflict 0 is shown as 1. The
  // buttons below still report the 0-based number.
  const std::string n = std::to_string(conflict + 1);
  // The taken list may be shorter than the number of conflicts; a conflict past its end counts as
  // not taken.
  const std::uint8_t choice = conflict < taken.size() ? taken[conflict] : kNotTaken;
  const std::string title = choice < kNotTaken
                                ? i18n::translate(app, "git.merge.took", {{"n", n}, {"side", i18n::translate(app, side_key(choice))}})
                                : i18n::translate(app, "git.merge.conflict", {{"n", n}});
  auto buttons = ulvo_gui::div().flex().flex_row().flex_none().gap(rems(0.25f));
  // All three buttons are built whatever `choice` is, so a side can still be picked after another
  // was taken. The id joins conflict and side, as in "take-0-Ours", which keeps the buttons of
  // different headers apart.
  for (ConflictChoice side : kChoices) {
    auto button = buttons::button::Button(ulvo_gui::element_id("take-{}-{}", conflict, merging::choice_text(side)),
                                          i18n::translate(app, take_key(side)))
                      .size(buttons::button::ButtonSize::Small)
                      .variant(buttons::button::ButtonVariant::Secondary);
    // Without a callback the buttons are still drawn but get no click handler.
    if (on_take)
      button = std::move(button).on_click([on_take, conflict, side](const ulvo_gui::ClickEvent&, Window& w, App& a) {
        (*on_take)(conflict, side, w, a);
      });
    buttons = std::move(buttons).child(std::move(button));
  }
  // The title grows and may shrink to nothing, while the button group keeps its width, so a narrow
  // view shortens the title first.
  return AnyElement(ulvo_gui::div()
                        .flex()
                        .flex_row()
                        .items_center()
                        .size_full()
                        .gap(rems(0.5f))
                        .padding_x(rems(0.5f))
                        .border_b(px(1))
                        .border_color(palette.border)
                        .child(primitives::icon::Icon(primitives::icon::IconName::TriangleAlert).color(palette.warning))
                        .child(ulvo_gui::accessible(ulvo_gui::div().flex_1().min_w(px(0)).font_family(theme.ui_font)
                                                        .text_color(palette.fg_muted).child(ulvo_gui::text(title).truncate()),
                                                    ulvo_gui::AccessibleRole::Label)
                                   .name(title))
                        .child(std::move(buttons)));
}

AnyElement line_row(const MergeLine& line, const std::array<std::string, 3>& labels, const theme::Theme& theme) {
  const auto tints = cell_tints(line.kind, theme.palette);
  // Sides, labels and tints are all read with the same index `c`, so the three arrays must keep
  // the order ours, base, theirs. Pointers avoid copying the optional strings.
  const std::array<const std::optional<std::string>*, 3> sides{&line.ours, &line.base, &line.theirs};
  auto row = ulvo_gui::div().flex().flex_row().size_full();
  std::string label;
  for (std::size_t c = 0; c < 3; ++c) {
    // A side that has ended is drawn as an empty cell, just like a blank line, and its label is
    // still part of the accessible name.
    const std::string text = sides[c]->value_or("");
    if (c > 0) label += " \u00b7 ";
    label += labels[c] + ": " + text;
    // A zero basis with equal growth gives the three cells the same width whatever their text; a
    // long line is clipped at its cell's edge instead of wrapping, which keeps the row one line
    // high.
    auto cell = ulvo_gui::div().flex().items_center().flex_1().flex_basis(px(0)).min_w(px(0)).h_full().padding_x(rems(0.5f))
                    .overflow_hidden().child(ulvo_gui::text(text).no_wrap());
    if (tints[c]) cell = std::move(cell).bg(*tints[c]);
    row = std::move(row).child(std::move(cell));
  }
  return AnyElement(ulvo_gui::accessible(std::move(row), ulvo_gui::AccessibleRole::ListItem).name(std::move(label)));
}

// The rows of the chunks last drawn under the view's id: made again only when other chunks come,
// so that a frame costs what the rows in view cost, however long the file.
struct RowsMade {
  // Holding a share of the chunks also makes the pointer comparison in `render` sound: while this
  // share exists, no new vector can be allocated at the same address and be taken for the old one.
  std::shared_ptr<const std::vector<MergeChunk>> chunks;
  // Starts as an empty list and not as null. If the first chunks are null too, they equal the
  // initial pointer, no update runs, and `render` still finds rows to read.
  std::shared_ptr<const std::vector<MergeRow>> rows = std::make_shared<const std::vector<MergeRow>>();
};

}  // namespace

std::vector<MergeRow> merge_rows(const std::vector<MergeChunk>& chunks) {
  std::vector<MergeRow> rows;
  std::size_t conflict = 0;
  for (const MergeChunk& chunk : chunks) {
    // The number rises only at conflict chunks, so it follows conflict order and not chunk order.
    // A conflict whose sides are all empty still gets its header.
    if (chunk.kind == MergeChunkKind::Conflict) rows.emplace_back(MergeHeader{conflict++});
    // With 2 lines of ours, no base and 3 of theirs, a conflict gives a header and 3 line rows; in
    // the last one ours and base are none.
    const std::size_t lines = std::max({chunk.ours.size(), chunk.base.size(), chunk.theirs.size()});
    for (std::size_t i = 0; i < lines; ++i)
      rows.emplace_back(MergeLine{line_at(chunk.ours, i), line_at(chunk.base, i), line_at(chunk.theirs, i), chunk.kind});
  }
  return rows;
}

AnyElement ThreeWayMerge::render(Window& window, App& app) {
  const theme::Theme& theme = app.global<theme::Theme>();
  const auto& palette = theme.palette;
  auto made = window.use_keyed_state<RowsMade>(ElementId(view_id_, "rows-made"), RowsMade{});
  // Compares pointers, not contents. The owner must pass a new vector for changed chunks, since
  // lines edited in the same vector would not show.
  if (made.read(app).chunks != chunks_) {
    made.update(app, [&](RowsMade& state, ulvo_gui::Context<RowsMade>&) {
      state.chunks = chunks_;
      state.rows = std::make_shared<const std::vector<MergeRow>>(chunks_ ? merge_rows(*chunks_) : std::vector<MergeRow>{});
    });
  }
  // This copy of the shared pointer goes into the closure below, so the rows it draws stay alive
  // even if the state takes new ones.
  auto rows = made.read(app).rows;
  // One height in pixels for headers and lines alike, as the uniform list places rows by a common
  // height.
  const float row_height = viewer::diff_row_rems(theme.density) * window.rem_size();

  auto heading = ulvo_gui::div().flex().flex_row().flex_none().gap(px(1)).bg(palette.hover).text_color(palette.fg_muted)
                     .font_weight(500);
  for (const std::string& label : labels_)
    heading = std::move(heading).child(ulvo_gui::div().flex_1().flex_basis(px(0)).min_w(px(0)).padding_x(rems(0.5f))
                                           .padding_y(rems(0.25f)).child(ulvo_gui::text(label).truncate()));

  auto build = [rows, labels = labels_, taken = taken_, on_take = on_take_, row_height](ulvo_gui::RowRange range, Window&,
                                                                                        App& app) {
    // The theme is looked up again from the `app` passed in, so the closure holds no reference to
    // the one `render` read.
    const theme::Theme& theme = app.global<theme::Theme>();
    std::vector<AnyElement> built;
    built.reserve(range.size());
    for (std::size_t i = range.first; i < range.last; ++i) {
      const MergeRow& row = (*rows)[i];
      AnyElement content = std::holds_alternative<MergeHeader>(row)
                               ? header_row(std::get<MergeHeader>(row).conflict, taken, on_take, theme, app)
                               : line_row(std::get<MergeLine>(row), labels, theme);
      built.push_back(AnyElement(ulvo_gui::div().id(ulvo_gui::element_id("row-{}", i)).w_full().h(px(row_height))
                                     .child(std::move(content))));
    }
    return built;
  };
  // The list's box takes the height the heading leaves, and its zero minimum lets it become
  // shorter than its rows, so the heading stays in place above them.
  return AnyElement(
      ulvo_gui::div()
          .id(view_id_)
          .size_full()
          .flex()
          .flex_col()
          .overflow_hidden()
          .border(px(1))
          .border_color(palette.border)
          .rounded(rems(0.375f * theme.radius_scale))
          .text_size(rems(0.75f * theme.text_scale))
          .child(std::move(heading))
          .child(ulvo_gui::div().flex_1().min_h(px(0)).font_family(theme.mono_font).no_ligatures()
                     .text_size(rems(0.6875f * theme.text_scale))
                     .child(ulvo_gui::uniform_list("rows", rows->size(), std::move(build)).size_full())));
}

}  // namespace ulvo_components::git::merge
