#pragma once
// The edit operations of the code editor. Each builds a list of text edits from the current
// cursors and hands it to `apply_edits`, the one entry every change of the text goes through:
// typing with bracket and quote pairs, input-method composition, line breaks that keep the
// indentation, Tab and Shift-Tab, deletion, line comments and the clipboard. A read-only editor
// drops them (copy still works).
//
//   editor.update(app, [](CodeEditor& e, Context<CodeEditor>& cx) { input_replace_text(e, std::nullopt, "(", cx); });

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "components/src/editor/state.h"
#include "libs/ulvo-gui/input_method.h"

namespace ulvo_components::editor::edit {

using buffer::TextEdit;
using state::CodeEditor;
using state::Context;
using state::EditorCursor;

// Applies the edits (sorted, overlapping ones merged into the first), leaves one empty cursor
// after each, records undo (joining a burst of typing when `coalescing`) and reveals the newest
// cursor.
void apply_edits(CodeEditor& editor, std::vector<TextEdit> edits, bool coalescing, Context<CodeEditor>& cx);
// The same, keeping `keep` (shifted through the edits) as the cursors afterwards.
void apply_edits_keeping_cursors(CodeEditor& editor, std::vector<TextEdit> edits, std::vector<EditorCursor> keep,
                                 Context<CodeEditor>& cx);

// Typed or committed text, in place of a UTF-16 range, the composition or every selection.
void input_replace_text(CodeEditor& editor, std::optional<ulvo_gui::Utf16Range> range, std::string_view text,
                        Context<CodeEditor>& cx);
// Composing text, marked, with `selected` (UTF-16 within it) as the caret's place.
void input_replace_and_mark(CodeEditor& editor, std::optional<ulvo_gui::Utf16Range> range, std::string_view text,
                            std::optional<ulvo_gui::Utf16Range> selected, Context<CodeEditor>& cx);

void insert_newline(CodeEditor& editor, Context<CodeEditor>& cx);
void indent_or_accept_ghost(CodeEditor& editor, Context<CodeEditor>& cx);
void outdent_lines(CodeEditor& editor, Context<CodeEditor>& cx);
void delete_backward(CodeEditor& editor, Context<CodeEditor>& cx);
void delete_forward(CodeEditor& editor, Context<CodeEditor>& cx);
void delete_word_left(CodeEditor& editor, Context<CodeEditor>& cx);
void delete_line_left(CodeEditor& editor, Context<CodeEditor>& cx);
void toggle_line_comment(CodeEditor& editor, Context<CodeEditor>& cx);
void copy_selections(CodeEditor& editor, Context<CodeEditor>& cx);
void cut_selections(CodeEditor& editor, Context<CodeEditor>& cx);
void paste_text(CodeEditor& editor, std::string_view text, Context<CodeEditor>& cx);

// Sorted, duplicate-free lines that the cursors cover.
std::vector<std::size_t> selected_lines(const CodeEditor& editor);

// What one cursor copies: its selection, or the whole line with its break when empty.
struct CopyTarget {
  buffer::ByteRange range;
  std::string text;
};
CopyTarget copy_targets(const CodeEditor& editor, const EditorCursor& cursor);
// The cursors' targets ordered by selection start.
std::vector<CopyTarget> collect_copy_targets(const CodeEditor& editor);

// The line break for one cursor, with the line's indentation and one unit more after an opener.
TextEdit newline_edits(const CodeEditor& editor, const EditorCursor& cursor);
// Spaces up to the next tab stop in place of every selection.
std::vector<TextEdit> tab_stop_edits(const CodeEditor& editor);
// One indent unit at the start of every selected line that has text.
std::vector<TextEdit> indent_lines_edits(const CodeEditor& editor);
// Whether the line holds a char other than white space.
bool line_has_text(const CodeEditor& editor, std::size_t line);

}  // namespace ulvo_components::editor::edit
