#pragma once
// The editor's rows, one element per display row, all one `row_height` tall: the gutter cell and
// the content of the row's kind. Code lines are lines.h's; here are the rows around them: code
// lens rows, block rows (text shown above a line as removed lines), the extra rows of a multi-line
// ghost text, the three rows of the inline chat, and the blank spacer rows that centring adds.
//
//   uniform_list("editor-rows", editor_row_count(editor), [=](RowRange range, Window& w, App& app) {
//     return render_editor_rows(editor, frame, range, w, app);
//   })

#include <cstddef>
#include <vector>

#include "components/src/editor/lines.h"
#include "libs/ulvo-gui/uniform_list.h"

namespace ulvo_components::editor::rows {

using lines::EditorFrame;
using state::CodeEditor;

// The rows of the list: the display rows with `rows_above` spacers before and after them.
std::size_t editor_row_count(const CodeEditor& editor);
layout::DisplayRow row_at(const CodeEditor& editor, std::size_t index);

std::vector<ulvo_gui::AnyElement> render_editor_rows(const CodeEditor& editor, const EditorFrame& frame,
                                                     ulvo_gui::RowRange range, ulvo_gui::Window& window,
                                                     ulvo_gui::App& app);
ulvo_gui::AnyElement render_editor_row(const CodeEditor& editor, const EditorFrame& frame, std::size_t index,
                                       ulvo_gui::Window& window, ulvo_gui::App& app);

// The children of a lens row: each item, with a "·" before every item but the first.
std::vector<ulvo_gui::AnyElement> lens_row_items(const state::CodeLens& lens, const theme::Palette& palette,
                                                 ulvo_gui::WeakEntity<CodeEditor> editor);

// A click on lens item `item` above `line`: logged and told to the owner; nothing else moves.
void on_lens_click(std::size_t line, std::size_t item, ulvo_gui::WeakEntity<CodeEditor> editor, ulvo_gui::App& app);

}  // namespace ulvo_components::editor::rows
