/*
 * Pins the opening lines of the code blocks around the first visible line to the top of the
 * editor. The scroll offset is turned into a row, the row into a text line, and the fold ranges
 * recorded by the view tell which blocks enclose that line. A press on a pinned line goes to it.
 * Without such a block there is no header at all.
 */
#include "components/src/editor/sticky.h"

#include <algorithm>
#include <cmath>

#include "components/src/editor/gutter.h"
#include "components/src/editor/moves.h"
#include "components/src/editor/rows.h"

namespace ulvo_components::editor::sticky {

namespace {

// Ranges come ordered by start line, so with deeper nesting the outermost three are kept.
constexpr std::size_t kMostLines = 3;

using ulvo_gui::px;

}  // namespace

std::vector<std::size_t> sticky_lines(const state::CodeEditor& editor, float offset_y) {
  std::size_t count = rows::editor_row_count(editor);
  // Also guards the division and the unsigned `count - 1` below.
  if (count == 0 || editor.row_height <= 0) return {};
  // The offset is negative once scrolled down: -130 at a row height of 20 gives row 6. A positive
  // offset is clamped to row 0, one past the end to the last row.
  float top = std::floor(-offset_y / editor.row_height);
  std::size_t first = std::min(static_cast<std::size_t>(std::max(top, 0.0f)), count - 1);
  std::optional<std::size_t> line;
  // The top row may be a spacer, lens, block, ghost or chat row, so the search goes down to the
  // next code line.
  for (std::size_t index = first; index < count && !line; ++index) {
    layout::DisplayRow row = rows::row_at(editor, index);
    if (row.kind == layout::DisplayRowKind::Line) line = row.a;
  }
  std::vector<std::size_t> out;
  if (!line) return out;
  for (const auto& range : editor.fold_ranges) {
    if (range.start_line >= *line) break;  // ordered by start line
    if (range.last_line >= *line) out.push_back(range.start_line);
    if (out.size() == kMostLines) break;
  }
  return out;
}

std::optional<ulvo_gui::AnyElement> sticky_header(const state::CodeEditor& editor, const lines::EditorFrame& frame,
                                                  ulvo_gui::App& app) {
  std::vector<std::size_t> shown = sticky_lines(editor, editor.scroll_handle.scroll().offset().y);
  if (shown.empty()) return std::nullopt;
  const auto& palette = frame.palette;
  // The width, in characters, of the empty cell before each pinned text: 3 number columns give 10.
  std::size_t columns = editor.line_numbers == state::LineNumbers::Hidden ? 6 : gutter::number_columns(editor) + 7;
  auto header = ulvo_gui::div()
                    .flex()
                    .flex_col()
                    .absolute()
                    .top(px(0))
                    .left(px(0))
                    .right(px(0))
                    .bg(palette.surface)
                    .border_b(px(1))
                    .border_color(palette.border);
  for (std::size_t line : shown) {
    std::string_view text = editor.text.line_text(line);
    auto weak = frame.editor;
    header = std::move(header).child(
        ulvo_gui::div()
            .id(ulvo_gui::ElementId("sticky", static_cast<std::int64_t>(line)))
            .h(px(editor.row_height))
            .flex()
            .flex_row()
            .items_center()
            .cursor_pointer()
            .hover([hover = palette.hover](ulvo_gui::StyleRefinement s) { return std::move(s).bg(hover); })
            .on_mouse_down(ulvo_gui::MouseButton::Left,
                           [weak, line](const ulvo_gui::MouseDownEvent&, ulvo_gui::PointerDispatch& cx,
                                        ulvo_gui::Window&, ulvo_gui::App& a) {
                             // Keeps the editor's own press handling from acting on the same
                             // press.
                             cx.prevent_default();
                             weak.update(a, [line](state::CodeEditor& e, state::Context<state::CodeEditor>& ecx) {
                               moves::go_to_line(e, line, ecx);
                             });
                           })
            .child(ulvo_gui::div().flex_none().w(px(static_cast<float>(columns) * editor.char_advance)))
            .child(ulvo_gui::div()
                       .line_height(px(editor.row_height))
                       .text_color(palette.syntax.variable)
                       .child(lines::highlighted_text(text, state::line_syntax_runs(editor, text, app)))));
  }
  return ulvo_gui::AnyElement(std::move(header));
}

}  // namespace ulvo_components::editor::sticky
