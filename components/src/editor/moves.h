#pragma once
// The editor operations that change the cursors or the folded lines without touching the text:
// cursor motions, more cursors (above, below, on the next occurrence), selecting a range, going
// to a line, bringing the newest cursor's row into view, folds and breakpoints. None is blocked
// by read-only.
//
//   run_cursor_motion(editor, CursorMotion::Down, 0, /*extend=*/true, cx);

#include <cstddef>
#include <cstdint>

#include "components/src/editor/state.h"

namespace ulvo_components::editor::moves {

using cursor::CursorMotion;
using state::CodeEditor;
using state::Context;
using ulvo_gui::ScrollStrategy;

// Moves every cursor (skipping folded lines on vertical motions); with `extend` anchors stay.
void run_cursor_motion(CodeEditor& editor, CursorMotion motion, std::int64_t count, bool extend,
                       Context<CodeEditor>& cx);
// A new empty cursor one line above (or below) the newest one; nothing on the first (last) line.
void add_cursor_vertically(CodeEditor& editor, bool below, Context<CodeEditor>& cx);
// Selects the word at an empty newest cursor, else adds a cursor on the next occurrence of the
// selected text (wrapping to the start).
void select_next_occurrence(CodeEditor& editor, Context<CodeEditor>& cx);
// One selection start..end; a range off the text's chars is logged and ignored.
void select_range(CodeEditor& editor, std::size_t start, std::size_t end, Context<CodeEditor>& cx);
void select_all(CodeEditor& editor, Context<CodeEditor>& cx);
// One empty cursor at the newest head; the ghost text goes.
void collapse_cursors(CodeEditor& editor, Context<CodeEditor>& cx);
// Escape: closes the inline chat when open (focus back on the editor), else collapses cursors.
void single_cursor(CodeEditor& editor, ulvo_gui::Window& window, Context<CodeEditor>& cx);
// The caret at the first non-blank char of `line`; a line beyond the text is ignored.
void go_to_line(CodeEditor& editor, std::size_t line, Context<CodeEditor>& cx);

// The row-list index of the newest cursor's row.
std::size_t newest_cursor_row(const CodeEditor& editor);
// Asks the row list to bring the newest cursor's row into view when it is not fully visible.
void reveal_newest_cursor(const CodeEditor& editor, ScrollStrategy strategy);

void toggle_fold(CodeEditor& editor, std::size_t line, Context<CodeEditor>& cx);
// Folds the innermost range around the newest cursor (header line included).
void fold_at_cursor(CodeEditor& editor, Context<CodeEditor>& cx);
void unfold_at_cursor(CodeEditor& editor, Context<CodeEditor>& cx);
void toggle_breakpoint(CodeEditor& editor, std::size_t line, Context<CodeEditor>& cx);

}  // namespace ulvo_components::editor::moves
