#pragma once
// One code line of the editor as drawn: the composed line shaped in the code font, the x of a
// column, and the code area of a line row with, from bottom to top, the line background (current
// line or added tint), the selections, the indent guides, the rulers, the text, the whitespace
// marks, the box of a folded range and the carets. Its pointer listeners hand presses and drags
// to the view's mouse handling.
//
//   EditorFrame frame = editor_frame(editor, weak, window, app);  // once per frame
//   row = render_code_line(std::move(row), editor, frame, row_index, line, window, app);

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "components/src/editor/measure.h"
#include "components/src/editor/state.h"
#include "components/src/theme.h"
#include "libs/ulvo-gui/div.h"
#include "libs/ulvo-gui/text.h"

namespace ulvo_components::editor::lines {

using measure::LaidOutLine;
using state::CodeEditor;

// What every row of one frame reads, worked out once by the view before the rows are built.
struct EditorFrame {
  ulvo_gui::WeakEntity<CodeEditor> editor;
  theme::Palette palette;
  std::string code_font;
  std::string ui_font;
  float font_size = 0;  // code font, pixels
  float radius_scale = 1;
  float text_scale = 1;
  bool focused = false;  // the window's focused element is the editor's own handle
  std::size_t newest_line = 0;  // of the newest cursor's head
  std::optional<std::size_t> active_guide;  // the indent guide column drawn stronger
};

EditorFrame editor_frame(const CodeEditor& editor, ulvo_gui::WeakEntity<CodeEditor> weak, ulvo_gui::Window& window,
                         ulvo_gui::App& app);

// The composed text shaped as one line in the code font at normal weight, upright: colours and
// backgrounds take no part in measuring.
LaidOutLine shape_composed_line(layout::ComposedLine composed, const std::string& family, float font_size,
                                float char_advance, ulvo_gui::Window& window, ulvo_gui::App& app);

// The composed text's column of a char column of the buffer line: inserts that begin before it
// count, one at its very place does not (the caret is drawn before the insert).
std::size_t text_to_display_column(std::string_view line_text, const layout::ComposedLine& composed,
                                   std::size_t column);

// The x of a column of the composed text from the start of the text; past the end, whole
// advances beyond the line's width.
float x_for_column(const LaidOutLine& laid, std::size_t column);

// The innermost fold range around the newest cursor's line (its start line excluded) gives the
// column of the indent guide drawn stronger.
std::optional<std::size_t> active_guide_column(const CodeEditor& editor);

// The guide columns of a line: those of its indentation, or of the next line with text when it is
// blank.
std::vector<std::size_t> guide_columns(const CodeEditor& editor, std::size_t line);

// A selection's columns on a line of the composed text, [start, end); none when it does not
// show there. Past the line's end by one column when it goes on to the next line.
struct ColumnSpan {
  std::size_t start = 0;
  std::size_t end = 0;

  bool operator==(const ColumnSpan&) const = default;
};
std::optional<ColumnSpan> selection_columns(const CodeEditor& editor, const layout::ComposedLine& composed,
                                            std::size_t line, const state::EditorCursor& cursor);

// The whitespace marks over a line's composed text: "·" for a space and "→" for a tab, every
// other piece kept so that the marks fall on the places of the chars they stand for; and the
// byte ranges of the marks in that text.
struct WhitespaceMarks {
  std::string text;
  std::vector<buffer::ByteRange> marks;
};
WhitespaceMarks whitespace_marks(std::string_view line_text, const layout::ComposedLine& composed);

// One line of text in highlight runs (syntax colours), unwrapped: the sticky header's lines and
// the rest of the line after a ghost text.
ulvo_gui::Text highlighted_text(std::string_view text, const std::vector<layout::StyleRun>& runs);

// Adds the gutter cell and the code area of buffer line `line` to the row element.
ulvo_gui::Div render_code_line(ulvo_gui::Div row, const CodeEditor& editor, const EditorFrame& frame,
                               std::size_t row_index, std::size_t line, ulvo_gui::Window& window, ulvo_gui::App& app);

}  // namespace ulvo_components::editor::lines
