/*
 * Turns one editor row into its gutter cell. render_gutter sizes the cell with gutter_columns,
 * returns early for blank and block rows, and for a buffer line appends marker, number, chevron
 * and change bar from left to right. What fills those slots comes from small queries that read the
 * editor without changing it. Edits to breakpoints and folds happen later, when a press handler
 * updates the editor through the handle taken from the frame.
 */
#include "components/src/editor/gutter.h"

#include <algorithm>

#include "components/src/editor/moves.h"
#include "components/src/primitives/disclosure.h"
#include "components/src/primitives/icon.h"

namespace ulvo_components::editor::gutter {

namespace {

using primitives::icon::Icon;
using primitives::icon::IconName;
using state::DiagnosticSeverity;
using ulvo_gui::px;

// Gives severities an explicit order for line_severity to compare, so the result does not depend
// on the order in which the enum declares them.
int rank(DiagnosticSeverity severity) {
  switch (severity) {
    case DiagnosticSeverity::Success: return 0;
    case DiagnosticSeverity::Info: return 1;
    case DiagnosticSeverity::Warning: return 2;
    case DiagnosticSeverity::Error: return 3;
  }
  return 0;
}

IconName severity_icon(DiagnosticSeverity severity) {
  switch (severity) {
    case DiagnosticSeverity::Info: return IconName::Info;
    case DiagnosticSeverity::Success: return IconName::CircleCheck;
    case DiagnosticSeverity::Warning: return IconName::TriangleAlert;
    case DiagnosticSeverity::Error: return IconName::CircleAlert;
  }
  return IconName::Info;
}

ulvo_gui::Hsla severity_color(DiagnosticSeverity severity, const theme::Palette& palette) {
  switch (severity) {
    case DiagnosticSeverity::Info: return palette.info;
    case DiagnosticSeverity::Success: return palette.success;
    case DiagnosticSeverity::Warning: return palette.warning;
    case DiagnosticSeverity::Error: return palette.danger;
  }
  return palette.info;
}

// Counts decimal digits by dividing until one digit is left: 120 goes to 12 and then 1, which
// gives 3. Zero counts as one digit.
std::size_t digits(std::size_t n) {
  std::size_t count = 1;
  for (; n >= 10; n /= 10) ++count;
  return count;
}

// A fixed box `columns` wide and as tall as the row, its content centred both ways.
ulvo_gui::Div column_box(float columns, float char_advance) {
  // flex_none keeps the box from shrinking, so an empty box still holds its columns and what
  // follows it stays aligned from row to row.
  return ulvo_gui::div().flex_none().w(px(columns * char_advance)).h_full().flex().items_center().justify_center();
}

}  // namespace

std::size_t number_columns(const CodeEditor& editor) {
  if (editor.line_numbers == state::LineNumbers::Hidden) return 0;
  // The minimum of 2 keeps the gutter from widening when a text grows from 9 to 10 lines. The next
  // change of width comes at 100 lines.
  return std::max<std::size_t>(digits(editor.text.line_count()), 2);
}

std::size_t gutter_columns(const CodeEditor& editor) {
  std::size_t u = number_columns(editor);
  // The marker and the chevron take two columns each. The rest, one column with numbers hidden and
  // two with them shown, leaves room for the change bar and a gap. A text of 120 lines gets 3 + 6
  // = 9 columns. A slot made wider in render_gutter needs the same change here.
  return u == 0 ? 5 : u + 6;
}

std::optional<std::string> line_number_text(const CodeEditor& editor, std::size_t line, std::size_t cursor_line) {
  switch (editor.line_numbers) {
    case state::LineNumbers::Hidden: return std::nullopt;
    case state::LineNumbers::Absolute: return std::to_string(line + 1);
    case state::LineNumbers::Relative:
      // In relative mode the cursor's own line shows its absolute number instead of 0. With the
      // cursor on line index 9, that line shows 10 and line index 6 shows 3.
      if (line == cursor_line) return std::to_string(line + 1);
      // The smaller index is subtracted from the larger because the unsigned difference would wrap
      // below zero.
      return std::to_string(line > cursor_line ? line - cursor_line : cursor_line - line);
  }
  return std::nullopt;
}

std::optional<DiagnosticSeverity> line_severity(const CodeEditor& editor, std::size_t line) {
  std::size_t start = editor.text.line_start(line);
  std::size_t end = editor.text.line_end(line);
  std::optional<DiagnosticSeverity> worst;
  for (const auto& d : editor.diagnostics) {
    // Both ends are inclusive, so an empty diagnostic range lying on the line, even right at its
    // start or end, still counts as touching it.
    if (d.range.start > end || d.range.end < start) continue;
    if (!worst || rank(d.severity) >= rank(*worst)) worst = d.severity;
  }
  return worst;
}

std::optional<ulvo_gui::Hsla> change_bar_color(const CodeEditor& editor, std::size_t line,
                                               const theme::Palette& palette) {
  for (const auto& block : editor.blocks)
    if (line >= block.line && line < block.line + block.count) return palette.success;
  for (const auto& marker : editor.line_markers) {
    if (marker.line != line) continue;
    switch (marker.kind) {
      case state::LineMarkerKind::Added: return palette.success;
      case state::LineMarkerKind::Modified: return palette.info;
      case state::LineMarkerKind::Removed: return palette.danger;
    }
  }
  return std::nullopt;
}

bool starts_fold(const CodeEditor& editor, std::size_t line) {
  const auto& ranges = editor.fold_ranges;
  // The binary search relies on fold_ranges being sorted by start_line. It finds the first range
  // that does not start before the line, which then has to start exactly there.
  auto it = std::lower_bound(ranges.begin(), ranges.end(), line,
                             [](const buffer::FoldRange& r, std::size_t l) { return r.start_line < l; });
  return it != ranges.end() && it->start_line == line;
}

ulvo_gui::AnyElement render_gutter(const CodeEditor& editor, const EditorFrame& frame, GutterKind kind,
                                   std::size_t line, std::size_t row_index, ulvo_gui::Window&, ulvo_gui::App&) {
  const auto& palette = frame.palette;
  float advance = editor.char_advance;
  std::size_t u = number_columns(editor);
  // The cell's id comes from the row index and not from the line, because lens, block, ghost and
  // chat rows have cells of their own beside the code row of the same line.
  auto cell = ulvo_gui::div()
                  .id(ulvo_gui::ElementId("gutter", static_cast<std::int64_t>(row_index)))
                  .flex_none()
                  .w(px(static_cast<float>(gutter_columns(editor)) * advance))
                  .h_full()
                  .flex()
                  .flex_row()
                  .items_center()
                  .text_color(palette.fg_subtle);
  if (kind == GutterKind::Blank) return ulvo_gui::AnyElement(std::move(cell));
  if (kind == GutterKind::Block) {
    // The empty two-column box stands in for the marker, so the minus sign lines up with the right
    // edge of the line numbers. With numbers hidden, u is 0 and the sign gets one column of its
    // own.
    return ulvo_gui::AnyElement(
        std::move(cell)
            .bg(ulvo_gui::fade(palette.danger, 0.08f))
            .child(column_box(2, advance))
            .child(ulvo_gui::div()
                       .flex_none()
                       .w(px(static_cast<float>(std::max<std::size_t>(u, 1)) * advance))
                       .text_align(ulvo_gui::TextAlign::Right)
                       .text_color(palette.danger)
                       .child(ulvo_gui::text("−").no_wrap())));
  }

  bool current = line == frame.newest_line;
  // The press handlers run after this call has returned, so they capture this handle and the line
  // by value, not the editor or frame references.
  auto weak = frame.editor;
  auto marker = column_box(2, advance)
                    .id(ulvo_gui::ElementId("breakpoint", static_cast<std::int64_t>(line)))
                    .cursor_pointer()
                    .on_mouse_down(ulvo_gui::MouseButton::Left,
                                   [weak, line](const ulvo_gui::MouseDownEvent&, ulvo_gui::PointerDispatch&,
                                                ulvo_gui::Window&, ulvo_gui::App& app) {
                                     weak.update(app, [line](CodeEditor& e, state::Context<CodeEditor>& ecx) {
                                       moves::toggle_breakpoint(e, line, ecx);
                                     });
                                   });
  // A breakpoint takes the place of the diagnostic icon, so line_severity is not asked for a line
  // that has one.
  if (editor.breakpoints.contains(line)) {
    marker = std::move(marker).child(
        ulvo_gui::div().flex_none().size(px(1.1f * advance)).rounded(px(9999)).bg(palette.danger));
  } else if (auto severity = line_severity(editor, line)) {
    marker = std::move(marker).child(Icon(severity_icon(*severity)).color(severity_color(*severity, palette)));
  }
  cell = std::move(cell).child(std::move(marker));

  // A width above 0 means that the numbers are not hidden, and in both visible modes
  // line_number_text returns a value. The dereference below depends on that link between the two
  // functions.
  if (u > 0) {
    auto number = line_number_text(editor, line, frame.newest_line);
    auto column = ulvo_gui::div()
                      .flex_none()
                      .w(px(static_cast<float>(u) * advance))
                      .text_align(ulvo_gui::TextAlign::Right)
                      .child(ulvo_gui::text(*number).no_wrap());
    if (current) column = std::move(column).text_color(palette.fg);
    cell = std::move(cell).child(std::move(column));
  }

  // The box is added even where no fold starts, which keeps the change bar at the same x on every
  // line. Only a line that starts a fold gets the pointer cursor, the handler and the disclosure,
  // which is passed true while the line is not folded.
  auto chevron = column_box(2, advance).id(ulvo_gui::ElementId("chevron", static_cast<std::int64_t>(line)));
  if (starts_fold(editor, line)) {
    chevron = std::move(chevron).cursor_pointer().on_mouse_down(
        ulvo_gui::MouseButton::Left, [weak, line](const ulvo_gui::MouseDownEvent&, ulvo_gui::PointerDispatch&,
                                                  ulvo_gui::Window&, ulvo_gui::App& app) {
          weak.update(app, [line](CodeEditor& e, state::Context<CodeEditor>& ecx) { moves::toggle_fold(e, line, ecx); });
        })
        .child(primitives::disclosure::Disclosure(ulvo_gui::ElementId("fold", static_cast<std::int64_t>(line)),
                                                  !editor.folds.contains(line)));
  }
  cell = std::move(cell).child(std::move(chevron));

  // The bar is also present without a colour. Its width is in rems, so it does not grow with the
  // code font's advance as the other slots do.
  auto bar = ulvo_gui::div().flex_none().w(ulvo_gui::rems(0.125f)).h_full();
  if (auto color = change_bar_color(editor, line, palette)) bar = std::move(bar).bg(*color);
  return ulvo_gui::AnyElement(std::move(cell).child(std::move(bar)));
}

}  // namespace ulvo_components::editor::gutter
