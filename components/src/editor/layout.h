#pragma once
// Between the buffer and the drawn rows: which rows the editor shows (buffer lines minus folded
// ones, plus lens, block, ghost and chat rows), what each line row shows (its text with inlay
// hints and the ghost text placed inside it), with which layered styles, and how a displayed
// column maps back to a buffer column. There is no soft wrap: one buffer line is one row.
//
//   auto rows = build_display_rows(editor.text, hidden_lines(n, ranges, editor.folds), editor);
//   ComposedLine line = compose_line(text, line_inserts(editor, l), line_styles(editor, l, app));
//
// `split_style_runs` and `compose_line` need no editor; the git views reuse the first.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "components/src/editor/buffer.h"
#include "components/src/editor/syntax.h"
#include "components/src/theme/palette.h"
#include "libs/ulvo-gui/highlight_style.h"

namespace ulvo_gui {
class App;
}

namespace ulvo_components::editor::state {
struct CodeEditor;
}

namespace ulvo_components::editor::layout {

using ulvo_gui::HighlightStyle;

// A highlight style over the bytes start..end of a line.
struct StyleRun {
  std::size_t start = 0;
  std::size_t end = 0;
  HighlightStyle style;

  bool operator==(const StyleRun&) const = default;
};

enum class DisplayRowKind : std::uint8_t { Line = 0, Lens = 1, Block = 2, Ghost = 3, Chat = 4, Spacer = 5 };

// One drawn row: a buffer line (`a` = line), a lens entry (`a` = its index), row `b` of block entry
// `a`, ghost line `a` (from 1), chat row `a` (0 to 2), or the blank row before the first line.
struct DisplayRow {
  DisplayRowKind kind = DisplayRowKind::Line;
  std::size_t a = 0;
  std::size_t b = 0;

  static DisplayRow line(std::size_t line) { return {DisplayRowKind::Line, line, 0}; }
  bool operator==(const DisplayRow&) const = default;
};

// Text shown inside a line that is not part of the buffer (an inlay hint, the ghost text).
struct LineInsert {
  std::string text;
  std::size_t offset = 0;  // within the buffer line
  HighlightStyle style;

  bool operator==(const LineInsert&) const = default;
};

struct ComposedInsert {
  std::size_t offset = 0;  // in the buffer line
  std::size_t byte_length = 0;
  std::size_t char_count = 0;

  bool operator==(const ComposedInsert&) const = default;
};

struct ComposedLine {
  std::shared_ptr<const std::string> text;  // the line with every insert placed at its offset
  std::vector<StyleRun> runs;               // resolved, over `text`
  std::vector<ComposedInsert> inserts;      // in text order
};

// One syntax colour span of a row, in chars: what the minimap draws.
struct SyntaxSpan {
  std::size_t column = 0;
  std::size_t count = 0;
  ulvo_gui::Hsla color;

  bool operator==(const SyntaxSpan&) const = default;
};

// One flag per line: true for the body lines (not the header) of every folded range.
std::vector<bool> hidden_lines(std::size_t line_count, const std::vector<buffer::FoldRange>& ranges,
                               const std::set<std::size_t>& folded);
// The same from the editor's own folds, computing the fold ranges only when something is folded.
std::vector<bool> editor_hidden_lines(const state::CodeEditor& editor);

// Whether every display row is a line row, one per buffer line (nothing folded, no lens, block,
// chat or multi-line ghost rows): then a line's row is its index.
bool rows_are_lines(const state::CodeEditor& editor);

// The rows of every line that is not hidden, with the lens, block, ghost and chat rows that go
// with it (no spacer).
std::vector<DisplayRow> build_display_rows(const buffer::TextBuffer& text, const std::vector<bool>& hidden,
                                           const state::CodeEditor& editor);
// The same into `rows`, keeping its storage: a long file's rows are megabytes, and fresh pages at
// every keystroke cost more than filling them.
void rebuild_display_rows(std::vector<DisplayRow>& rows, const buffer::TextBuffer& text, const std::vector<bool>& hidden,
                          const state::CodeEditor& editor);

// Per row, the spans of the syntax runs that set a text colour; empty for rows that are not lines.
std::vector<std::vector<SyntaxSpan>> row_syntax_runs(const std::vector<DisplayRow>& rows,
                                                     const state::CodeEditor& editor, ulvo_gui::App& app);

// The line without its break, cut at the ghost offset when a multi-line ghost text starts there.
std::string_view line_visible_text(const state::CodeEditor& editor, std::size_t line);
std::vector<LineInsert> line_inserts(const state::CodeEditor& editor, std::size_t line, ulvo_gui::App& app);
// The resolved style layers of a line over its visible text.
std::vector<StyleRun> line_styles(const state::CodeEditor& editor, std::size_t line, ulvo_gui::App& app);

// The syntax colouring of one line by `rules`, in the theme's syntax colours: the editor's and
// the git views' one mapping from token roles to colours.
std::vector<StyleRun> syntax_style_runs(std::string_view line, const syntax::SyntaxRules& rules,
                                        const theme::palette::Syntax& colors);

// Non-overlapping runs, one per covered segment between the runs' boundaries, the styles of the
// runs over each segment combined in list order.
std::vector<StyleRun> split_style_runs(std::vector<StyleRun> runs);

// The line with its inserts placed (stably by offset) and its runs moved around them; an insert
// off a char boundary or beyond the text stops the program.
ComposedLine compose_line(std::string_view text, std::vector<LineInsert> inserts, std::vector<StyleRun> runs);

// The buffer column of a column of the composed text: a column inside an insert maps to the
// insert's place; clamped to the line's char count.
std::size_t display_to_text_column(std::string_view text, const ComposedLine& composed, std::size_t column);

}  // namespace ulvo_components::editor::layout
