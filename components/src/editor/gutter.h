#pragma once
// The gutter cell at the start of every editor row but a spacer. For a buffer line: the marker
// column (breakpoint dot, else the icon of the line's worst diagnostic; a press toggles the
// breakpoint), the line number, the fold chevron (a press folds or unfolds) and the change bar.
// A block row shows a minus sign on a danger tint; lens, ghost and chat rows an empty cell. Widths
// count columns of the code font.
//
//   row = std::move(row).child(render_gutter(editor, frame, GutterKind::Line, line, row_index, window, app));

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "components/src/editor/lines.h"

namespace ulvo_components::editor::gutter {

using lines::EditorFrame;
using state::CodeEditor;

enum class GutterKind : std::uint8_t { Line = 0, Block = 1, Blank = 2 };

// The number column's width in columns: 0 with numbers hidden, else the line count's digits, at
// least 2.
std::size_t number_columns(const CodeEditor& editor);
// The whole cell's width in columns: the number column and 6, or 5 with numbers hidden.
std::size_t gutter_columns(const CodeEditor& editor);

// The number a line shows (1-based, or its distance from the newest cursor's line when relative);
// none while numbers are hidden.
std::optional<std::string> line_number_text(const CodeEditor& editor, std::size_t line, std::size_t cursor_line);

// The diagnostic whose icon the marker column shows: of those touching the line, the highest
// rank (Success, Info, Warning, Error), the later one on a tie.
std::optional<state::DiagnosticSeverity> line_severity(const CodeEditor& editor, std::size_t line);

// The colour of the line's change bar: added (inside a block's range), else its first marker's.
std::optional<ulvo_gui::Hsla> change_bar_color(const CodeEditor& editor, std::size_t line,
                                               const theme::Palette& palette);

// Whether a fold range starts at the line (then its chevron folds and unfolds).
bool starts_fold(const CodeEditor& editor, std::size_t line);

ulvo_gui::AnyElement render_gutter(const CodeEditor& editor, const EditorFrame& frame, GutterKind kind,
                                   std::size_t line, std::size_t row_index, ulvo_gui::Window& window,
                                   ulvo_gui::App& app);

}  // namespace ulvo_components::editor::gutter
